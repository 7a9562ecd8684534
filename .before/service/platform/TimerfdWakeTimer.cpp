/*
 * Wraps one timerfd. The constructor creates it non-blocking and close-on-exec, armAt() sets an
 * absolute one-shot expiry, and the destructor closes it. Failures keep strerror text in m_error,
 * and create() returns nullptr when the descriptor could not be made.
 */
#include "platform/TimerfdWakeTimer.h"

#include <QDebug>

#include <cerrno>
#include <cstring>
#include <sys/timerfd.h>
#include <unistd.h>

TimerfdWakeTimer::TimerfdWakeTimer(clockid_t clockId)
{
    m_fd = ::timerfd_create(clockId, TFD_CLOEXEC | TFD_NONBLOCK);
    if (m_fd < 0)
        m_error = QString::fromLocal8Bit(std::strerror(errno));
}

TimerfdWakeTimer::~TimerfdWakeTimer()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::unique_ptr<WakeTimer> TimerfdWakeTimer::create()
{
    auto timer = std::make_unique<TimerfdWakeTimer>();
    if (!timer->isValid()) {
        qDebug() << "wake-up timer unavailable:" << timer->errorString();
        return nullptr;
    }
    return timer;
}

bool TimerfdWakeTimer::armAt(const QDateTime &when)
{
    if (m_fd < 0 || !when.isValid())
        return false;
    const qint64 ms = when.toMSecsSinceEpoch();
    itimerspec due{};
    // All zeroes would disarm the timer; a moment at or before the epoch is simply overdue.
    if (ms <= 0) {
        due.it_value.tv_nsec = 1;
    } else {
        // Epoch milliseconds are split into seconds and nanoseconds; for example, 1500 ms gives 1
        // s and 500000000 ns.
        due.it_value.tv_sec = time_t(ms / 1000);
        due.it_value.tv_nsec = long(ms % 1000) * 1000000L;
    }
    // With TFD_TIMER_ABSTIME the time is a moment on the clock, not a delay. The interval stays
    // zero, so the timer fires once.
    if (::timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &due, nullptr) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}
