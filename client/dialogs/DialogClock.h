#pragma once

#include <QDateTime>

#include <functional>

// What the trigger and task dialogs take as "now": their default times and the preview of
// the next runs read it here, so that a test can open a dialog at any moment it chooses.
class DialogClock
{
public:
    static QDateTime now();
    // The first full hour after now: a new time that has not already passed.
    static QDateTime nextFullHour();
    // An empty function brings back the system clock. Returns the function it replaces.
    static std::function<QDateTime()> install(std::function<QDateTime()> now);
};
