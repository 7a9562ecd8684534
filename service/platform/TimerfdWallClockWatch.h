#pragma once

#include "platform/WallClockWatch.h"

#include <QString>

class QSocketNotifier;

// A timerfd on CLOCK_REALTIME, armed at a far moment with TFD_TIMER_CANCEL_ON_SET: the
// kernel cancels it, and the descriptor becomes readable, whenever the clock is set.
//
// A change of the machine's zone moves local time without setting the clock; it replaces
// the zone file (/etc/localtime), whose folder an inotify descriptor watches.
class TimerfdWallClockWatch : public WallClockWatch
{
    Q_OBJECT

public:
    explicit TimerfdWallClockWatch(QObject *parent = nullptr);
    // zoneFile: the file whose replacement means a new zone (tests use their own).
    explicit TimerfdWallClockWatch(const QString &zoneFile, QObject *parent = nullptr);
    ~TimerfdWallClockWatch() override;

    bool isValid() const { return m_fd >= 0; }
    QString errorString() const { return m_error; }
    bool watchesZone() const { return m_zoneFd >= 0; }

private slots:
    void onReadable();
    void onZoneReadable();

private:
    bool arm();
    void watchZone(const QString &zoneFile);

    int m_fd = -1;
    QString m_error;
    QSocketNotifier *m_notifier = nullptr;
    int m_zoneFd = -1;
    QByteArray m_zoneName;
    QSocketNotifier *m_zoneNotifier = nullptr;
};
