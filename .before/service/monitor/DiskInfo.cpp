#include "monitor/DiskInfo.h"

#include "base/Clock.h"
#include "monitor/ProcText.h"

#include <QFile>

#include <algorithm>
#include <unistd.h>

namespace {

// Columns after the name: reads, reads merged, sectors read, ms reading, writes, writes
// merged, sectors written, ms writing, I/Os in flight, io_ticks.
constexpr int kIoTicksColumn = 9;
// Names are short kernel names ("nvme0n1p3"); longer text is not a device line.
constexpr std::size_t kMaxNameLength = 64;

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool allDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

DiskInfo::DiskInfo(const QString &root) : m_root(root), m_diskstats(root + QStringLiteral("/proc/diskstats")) {}

bool DiskInfo::initialise()
{
    m_sysBlockKnown = ::access(QFile::encodeName(m_root + QStringLiteral("/sys/class/block")).constData(), F_OK) == 0;
    m_available = m_diskstats.read();
    return m_available;
}

DiskInfo::Device *DiskInfo::find(std::string_view name)
{
    for (Device &device : m_devices) {
        if (std::string_view(device.name.constData(), std::size_t(device.name.size())) == name)
            return &device;
    }
    return nullptr;
}

bool DiskInfo::isWholeDisk(std::string_view name) const
{
    if (startsWith(name, "loop") || startsWith(name, "ram") || startsWith(name, "zram"))
        return false;
    if (m_sysBlockKnown) {
        // sysfs knows: a partition has a "partition" attribute. Names with "/" use "!" there.
        QByteArray path = QFile::encodeName(m_root + QStringLiteral("/sys/class/block/"));
        QByteArray device(name.data(), qsizetype(name.size()));
        device.replace('/', '!');
        path += device + "/partition";
        return ::access(path.constData(), F_OK) != 0;
    }
    // Without sysfs, the kernel's naming rule: a partition is its disk's name plus the
    // number, with a "p" between when the disk's name ends in a digit (nvme0n1p1, sda1),
    // so dm-1 and dm-10 are both disks.
    for (const Device &other : m_devices) {
        const std::string_view disk(other.name.constData(), std::size_t(other.name.size()));
        if (disk.empty() || disk.size() >= name.size() || !startsWith(name, disk))
            continue;
        std::string_view rest = name.substr(disk.size());
        const bool diskEndsInDigit = disk.back() >= '0' && disk.back() <= '9';
        if (diskEndsInDigit) {
            if (rest.front() != 'p')
                continue;
            rest.remove_prefix(1);
        }
        if (allDigits(rest))
            return false;
    }
    return true;
}

void DiskInfo::update()
{
    m_available = m_diskstats.read();
    if (!m_available) {
        m_hasPrevious = false;
        return;
    }
    const qint64 nowMs = Clock::current().monotonicMs();
    const qint64 elapsedMs = nowMs - m_previousMs;
    // No time has passed on the clock (or it stepped back): nothing to divide by.
    if (m_hasPrevious && elapsedMs <= 0)
        return;

    for (Device &device : m_devices)
        device.seen = false;

    // The kernel lists a disk before its partitions, so the naming rule above finds
    // the disk already recorded when it meets a partition.
    std::string_view text = m_diskstats.text();
    std::string_view line;
    quint64 busiest = 0;
    bool anyRate = false;
    bool skipped = false;
    int deviceLines = 0;
    while (ProcText::nextLine(text, line)) {
        quint64 number = 0;
        if (!ProcText::toUInt64(ProcText::nextField(line), number) ||
            !ProcText::toUInt64(ProcText::nextField(line), number))
            continue;
        const std::string_view name = ProcText::nextField(line);
        if (name.empty() || name.size() > kMaxNameLength)
            continue;
        quint64 ioTicks = 0;
        bool complete = true;
        for (int column = 0; column <= kIoTicksColumn && complete; ++column)
            complete = ProcText::toUInt64(ProcText::nextField(line), ioTicks);
        if (!complete)
            continue;
        ++deviceLines;

        Device *device = find(name);
        if (!device) {
            const bool counted = isWholeDisk(name);
            m_devices.push_back(Device{QByteArray(name.data(), qsizetype(name.size())), ioTicks, counted, true});
            continue; // new: its first figure is only a starting point
        }
        if (device->seen)
            continue; // listed twice: the first line counts
        device->seen = true;
        if (device->counted && m_hasPrevious) {
            // A counter that went backwards wrapped or restarted: that interval is skipped.
            if (ioTicks >= device->ioTicks) {
                busiest = std::max(busiest, ioTicks - device->ioTicks);
                anyRate = true;
            } else {
                skipped = true;
            }
        }
        device->ioTicks = ioTicks;
    }

    // Text without a single device line is broken, not a machine without disks.
    if (deviceLines == 0)
        return;

    // Devices that went away are forgotten; one that comes back starts afresh.
    m_devices.erase(std::remove_if(m_devices.begin(), m_devices.end(), [](const Device &d) { return !d.seen; }),
                    m_devices.end());

    if (anyRate) {
        // io_ticks grows with wall time at most; a little more is sampling jitter.
        const unsigned __int128 percent = (unsigned __int128)busiest * 100 / quint64(elapsedMs);
        m_value = int(std::min<unsigned __int128>(percent, 100));
    } else if (m_hasPrevious && !skipped) {
        m_value = 0; // no whole disk at all
    }
    m_previousMs = nowMs;
    m_hasPrevious = true;
}
