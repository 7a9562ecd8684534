#include "platform/TimerfdWallClockWatch.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

// About the year 2200: far enough never to run out, near enough for every kernel to take.
constexpr time_t kFarMoment = time_t(7'258'118'400);

} // namespace

TimerfdWallClockWatch::TimerfdWallClockWatch(QObject *parent)
    : TimerfdWallClockWatch(QStringLiteral("/etc/localtime"), parent)
{
}

TimerfdWallClockWatch::TimerfdWallClockWatch(const QString &zoneFile, QObject *parent) : WallClockWatch(parent)
{
    watchZone(zoneFile);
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
    delete m_zoneNotifier;
    if (m_zoneFd >= 0)
        ::close(m_zoneFd);
}

void TimerfdWallClockWatch::watchZone(const QString &zoneFile)
{
    // The folder, not the file: the file is replaced (a new link renamed over the old one),
    // and a watch on the old file would see nothing of that.
    const QFileInfo info(zoneFile);
    m_zoneName = QFile::encodeName(info.fileName());
    m_zoneFd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (m_zoneFd < 0)
        return;
    if (::inotify_add_watch(m_zoneFd, QFile::encodeName(info.absolutePath()).constData(),
                            IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE) < 0) {
        ::close(m_zoneFd);
        m_zoneFd = -1;
        return;
    }
    m_zoneNotifier = new QSocketNotifier(m_zoneFd, QSocketNotifier::Read, this);
    connect(m_zoneNotifier, &QSocketNotifier::activated, this, &TimerfdWallClockWatch::onZoneReadable);
}

void TimerfdWallClockWatch::onZoneReadable()
{
    // Other files of the folder change too; only the zone file's name counts, once per read.
    alignas(inotify_event) char buffer[4096];
    bool zoneChanged = false;
    for (;;) {
        const ssize_t got = ::read(m_zoneFd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            if (event->len > 0 && m_zoneName == event->name)
                zoneChanged = true;
            at += ssize_t(sizeof(inotify_event)) + event->len;
        }
    }
    if (zoneChanged)
        emit wallClockSet();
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
