#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <memory>

class UseProcesses;

// Ends every process of one use: SIGTERM first, then SIGKILL once the delay has passed,
// whether or not the program itself has gone by then, and SIGKILL again as long as
// anything of the use is left, since a process may still start one more on its way out.
class UseEnding : public QObject
{
    Q_OBJECT

public:
    static constexpr int PollMs = 100;

    UseEnding(std::unique_ptr<UseProcesses> processes, QObject *parent = nullptr);
    ~UseEnding() override;

    // SIGTERM now; SIGKILL after killDelayMs (0: at once). Only the first call counts.
    void start(int killDelayMs);
    // SIGKILL now, and again until nothing is left.
    void killNow();
    // For when no event loop will run any more: SIGKILL until nothing is left or waitMs
    // have passed. True when nothing is left.
    bool finishNow(int waitMs);

    bool isDone() const { return m_done; }

signals:
    // Nothing of the use is left. The object deletes itself afterwards.
    void ended();

private:
    void poll();
    void finish();

    std::unique_ptr<UseProcesses> m_processes;
    QTimer m_poll;
    QElapsedTimer m_since;
    int m_killDelayMs = 0;
    bool m_killing = false;
    bool m_done = false;
};
