#include "platform/TimerfdWallClockWatch.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

// About the year 2200: far enough never to run out, near enough for every kernel to take.
constexpr time_t kFarMoment = time_t(7'258'118'400);

} // namespace

TimerfdWallClockWatch::TimerfdWallClockWatch(QObject *parent) : WallClockWatch(parent)
{
    m_fd = ::timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC | TFD_NONBLOCK);
    if (m_fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    if (!arm()) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TimerfdWallClockWatch::onReadable);
}

TimerfdWallClockWatch::~TimerfdWallClockWatch()
{
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

bool TimerfdWallClockWatch::arm()
{
    itimerspec far{};
    far.it_value.tv_sec = kFarMoment;
    if (::timerfd_settime(m_fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &far, nullptr) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

void TimerfdWallClockWatch::onReadable()
{
    // ECANCELED is the clock being set; an expiry (a clock set beyond the far moment)
    // means the same. Either way the timer is armed anew.
    std::uint64_t expirations = 0;
    const ssize_t got = ::read(m_fd, &expirations, sizeof expirations);
    if (got < 0 && errno == EAGAIN)
        return;
    arm();
    emit wallClockSet();
}
