#include "host/SignalWatcher.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int Watched[SignalWatcher::WatchedCount] = {SIGTERM, SIGINT, SIGHUP};

// Only the handler and the one active watcher touch these.
volatile sig_atomic_t g_writeFd = -1;
int g_readFd = -1;

void onSignal(int signalNumber)
{
    const int savedErrno = errno;
    const int fd = g_writeFd;
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        // A full pipe already holds a pending quit; losing this byte loses nothing.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

SignalWatcher::SignalWatcher(QObject *parent) : QObject(parent)
{
    if (g_readFd >= 0)
        return;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    g_readFd = fds[0];
    g_writeFd = fds[1];
    m_ownsPipe = true;

    for (int i = 0; i < WatchedCount; ++i) {
        // nohup, or a shell starting a program in the background, asks for the hangup or
        // the interrupt to be ignored; that wish stands. SIGTERM is always a stop.
        struct sigaction inherited = {};
        if (Watched[i] != SIGTERM && ::sigaction(Watched[i], nullptr, &inherited) == 0 &&
            inherited.sa_handler == SIG_IGN)
            continue;
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        if (::sigaction(Watched[i], &action, &m_previous[i]) != 0) {
            restore();
            return;
        }
        m_installed << Watched[i];
    }

    m_notifier = std::make_unique<QSocketNotifier>(g_readFd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &SignalWatcher::onActivated);
    m_active = true;
}

SignalWatcher::~SignalWatcher()
{
    restore();
}

void SignalWatcher::onActivated()
{
    unsigned char buffer[16];
    ssize_t count;
    while ((count = ::read(g_readFd, buffer, sizeof buffer)) > 0) {
        for (ssize_t i = 0; i < count; ++i) {
            m_stopAsked = true;
            emit signalReceived(buffer[i]);
            QCoreApplication::quit();
        }
    }
}

void SignalWatcher::restore()
{
    m_notifier.reset();
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (int i = 0; i < WatchedCount; ++i) {
        if (m_installed.contains(Watched[i]))
            ::sigaction(Watched[i], m_stopAsked ? &ignore : &m_previous[i], nullptr);
    }
    m_installed.clear();
    if (m_ownsPipe) {
        // Handlers are gone: nothing writes to the pipe any more.
        const int writeFd = g_writeFd;
        g_writeFd = -1;
        ::close(writeFd);
        ::close(g_readFd);
        g_readFd = -1;
        m_ownsPipe = false;
    }
    m_active = false;
}
