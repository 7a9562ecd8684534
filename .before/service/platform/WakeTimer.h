#pragma once

#include <QDateTime>

// One alarm that wakes the machine from suspend or hibernation. Arming it again moves
// it; destroying it cancels it.
class WakeTimer
{
public:
    virtual ~WakeTimer() = default;
    virtual bool armAt(const QDateTime &when) = 0;
};
