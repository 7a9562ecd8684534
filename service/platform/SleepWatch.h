#pragma once

#include <QObject>

// Tells when the machine has come back from suspend or hibernation: timers on the
// steady clock stood still meanwhile, while the wall clock and the boot-time clock went on.
class SleepWatch : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~SleepWatch() override = default;

signals:
    void resumed();
};
