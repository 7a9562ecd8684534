#pragma once

#include <QList>
#include <QObject>

#include <csignal>
#include <memory>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into an orderly end of the event loop, so that the
// server ends its programs and saves its jobs before the process exits. A hangup is a
// stop like the others, not a reload: the settings are the server's own, changed
// through its clients. SIGINT and SIGHUP that the service was started ignoring stay
// ignored (nohup). The handler only writes the signal number
// into a pipe (async-signal-safe); the event loop reads it and quits. One watcher at a
// time; the previous handlers come back when it goes, unless a stop was asked: then the
// signals stay ignored until the process ends, so that a stop repeated while the service
// saves and exits (systemd or an impatient user) cannot turn a clean end into a death by
// signal.
class SignalWatcher : public QObject
{
    Q_OBJECT

public:
    static constexpr int WatchedCount = 3;

    explicit SignalWatcher(QObject *parent = nullptr);
    ~SignalWatcher() override;

    // False when the pipe or a handler could not be set up (or another watcher is active).
    bool isActive() const { return m_active; }

signals:
    // Emitted on the event loop for each signal, just before the loop is asked to quit.
    void signalReceived(int signalNumber);

private:
    void onActivated();
    void restore();

    bool m_active = false;
    bool m_ownsPipe = false;
    bool m_stopAsked = false;
    QList<int> m_installed;
    struct sigaction m_previous[WatchedCount] = {};
    std::unique_ptr<QSocketNotifier> m_notifier;
};
