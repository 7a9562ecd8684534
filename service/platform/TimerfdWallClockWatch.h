#pragma once

#include "platform/WallClockWatch.h"

#include <QString>

class QSocketNotifier;

// A timerfd on CLOCK_REALTIME, armed at a far moment with TFD_TIMER_CANCEL_ON_SET: the
// kernel cancels it, and the descriptor becomes readable, whenever the clock is set.
class TimerfdWallClockWatch : public WallClockWatch
{
    Q_OBJECT

public:
    explicit TimerfdWallClockWatch(QObject *parent = nullptr);
    ~TimerfdWallClockWatch() override;

    bool isValid() const { return m_fd >= 0; }
    QString errorString() const { return m_error; }

private slots:
    void onReadable();

private:
    bool arm();

    int m_fd = -1;
    QString m_error;
    QSocketNotifier *m_notifier = nullptr;
};
