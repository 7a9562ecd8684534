/*
 * Ends one use by signalling through its UseProcesses. start() sends SIGTERM and starts a 100 ms
 * poll that checks with signal 0 whether anything is left. It turns to SIGKILL once the delay has
 * passed. After that, each poll repeats SIGKILL until signalAll() reports nothing left. finish()
 * then stops the timer, emits ended() and schedules the object's deletion.
 */
#include "platform/UseEnding.h"

#include "platform/UseProcesses.h"

#include <csignal>
#include <ctime>

UseEnding::UseEnding(std::unique_ptr<UseProcesses> processes, QObject *parent)
    : QObject(parent), m_processes(std::move(processes))
{
    m_poll.setInterval(PollMs);
    connect(&m_poll, &QTimer::timeout, this, &UseEnding::poll);
}

UseEnding::~UseEnding() = default;

void UseEnding::start(int killDelayMs)
{
    // Asked again (the service stops while a time limit ends the program): a program
    // busy cleaning up gets no second SIGTERM, and its SIGKILL stays where it was.
    if (m_done || m_killing || m_since.isValid())
        return;
    m_killDelayMs = killDelayMs;
    m_since.start();
    if (killDelayMs <= 0) {
        killNow();
        return;
    }
    // signalAll() giving 0 is taken to mean nothing of the use is left, so the use ends without
    // polling.
    if (m_processes->signalAll(SIGTERM) == 0) {
        finish();
        return;
    }
    m_poll.start();
}

void UseEnding::killNow()
{
    if (m_done)
        return;
    m_killing = true;
    if (m_processes->signalAll(SIGKILL) == 0) {
        finish();
        return;
    }
    // killNow() may come before any start(), so the poll is started here if it is not running yet.
    if (!m_poll.isActive())
        m_poll.start();
}

bool UseEnding::finishNow(int waitMs)
{
    if (m_done)
        return true;
    m_killing = true;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (m_processes->signalAll(SIGKILL) == 0) {
            finish();
            return true;
        }
        if (waited.elapsed() >= waitMs)
            return false;
        // Sleeps 10 ms between SIGKILL rounds, since this loop runs with no event loop to wait in.
        const timespec pause{0, 10 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
}

void UseEnding::poll()
{
    if (m_killing) {
        if (m_processes->signalAll(SIGKILL) == 0)
            finish();
        return;
    }
    // Signal 0 sends nothing and only counts what is left.
    if (m_processes->signalAll(0) == 0) {
        finish();
        return;
    }
    // The delay is measured from start(), whether or not the program itself has ended.
    if (m_since.elapsed() >= m_killDelayMs)
        killNow();
}

void UseEnding::finish()
{
    m_poll.stop();
    m_done = true;
    emit ended();
    deleteLater();
}
