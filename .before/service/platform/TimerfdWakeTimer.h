#pragma once

#include "platform/WakeTimer.h"

#include <QString>

#include <ctime>
#include <memory>

// A one-shot timerfd on CLOCK_REALTIME_ALARM: it fires at an absolute wall-clock time
// and brings the machine out of suspend or hibernation. Creating one needs
// CAP_WAKE_ALARM. Closing the descriptor cancels the alarm, so it never outlives its
// owner, not even a crashed one.
class TimerfdWakeTimer : public WakeTimer
{
public:
    // clockId other than the alarm clock is for tests: CLOCK_REALTIME behaves alike but wakes nothing.
    explicit TimerfdWakeTimer(clockid_t clockId = CLOCK_REALTIME_ALARM);
    ~TimerfdWakeTimer() override;
    TimerfdWakeTimer(const TimerfdWakeTimer &) = delete;
    TimerfdWakeTimer &operator=(const TimerfdWakeTimer &) = delete;

    // nullptr when the system refuses the timer (no CAP_WAKE_ALARM, no alarm clock).
    static std::unique_ptr<WakeTimer> create();

    bool isValid() const { return m_fd >= 0; }
    QString errorString() const { return m_error; }
    // For tests: the descriptor, to read the armed time back.
    int descriptor() const { return m_fd; }

    bool armAt(const QDateTime &when) override;

private:
    int m_fd = -1;
    QString m_error;
};
