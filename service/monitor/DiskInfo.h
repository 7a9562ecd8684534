#pragma once

#include "monitor/InfoInterface.h"
#include "monitor/ProcFile.h"

#include <QByteArray>
#include <QString>

#include <string_view>
#include <vector>

// Busy time of the busiest whole disk, from the io_ticks column of /proc/diskstats
// (milliseconds the device had I/O in flight) over the time between two samples.
// Partitions, loop and RAM devices are left out: a partition's time is already its
// disk's, and loop devices only pass I/O on.
class DiskInfo : public InfoInterface
{
public:
    explicit DiskInfo(const QString &root = QString());

    bool initialise() override;
    void update() override;
    void restartRate() override
    {
        m_hasPrevious = false;
        m_value = 0;
    }
    int value() const override { return m_available ? m_value : -1; }

private:
    struct Device
    {
        QByteArray name;
        quint64 ioTicks = 0;
        bool counted = false; // a whole disk, not a partition or a loop or RAM device
        bool seen = false;    // listed in the sample being read
    };

    Device *find(std::string_view name);
    bool isWholeDisk(std::string_view name) const;

    QString m_root;
    ProcFile m_diskstats;
    std::vector<Device> m_devices;
    bool m_sysBlockKnown = false;
    bool m_hasPrevious = false;
    qint64 m_previousMs = 0;
    bool m_available = false;
    int m_value = 0;
};
