#pragma once

#include "monitor/InfoInterface.h"

#include <QString>

#include <array>
#include <memory>

class NetInfo;

// The four usage figures of the machine: processor, memory, disk and network, each a
// percentage, -1 for a probe that does not exist or cannot read its source. Sampled
// on every heartbeat while a client or a usage trigger looks at the figures; read by the "Refresh" answer and by usage triggers. Used on the
// event-loop thread only.
class UsageMonitor
{
public:
    enum Probe { Cpu, Memory, Disk, Network, ProbeCount };

    // root: the folder that holds proc/ and sys/; empty for the machine's own.
    explicit UsageMonitor(const QString &root = QString());
    ~UsageMonitor();
    UsageMonitor(const UsageMonitor &) = delete;
    UsageMonitor &operator=(const UsageMonitor &) = delete;

    // The service's monitor, over the machine's own /proc and /sys.
    static UsageMonitor &instance();

    // Creates the four probes. True when every probe can read its source; otherwise the
    // first failure's error number is a warning "Error status=%08x". The probes
    // exist either way and keep trying.
    bool initialise();
    // Updates memory, disk, processor and network, in that order.
    void sample();
    // Before the first sample after a pause: rates start over, as at start-up.
    void restartRates();
    // Deletes the probes; every figure reads -1 again.
    void release();

    int value(Probe probe) const;
    int cpuValue() const { return value(Cpu); }
    int memValue() const { return value(Memory); }
    int diskValue() const { return value(Disk); }
    int netValue() const { return value(Network); }

    // Kbit/s; -1 without a network probe.
    qint64 detectedBandwidthKbit() const;
    qint64 adjustedBandwidthKbit() const;
    // Ignored without a network probe; a negative value counts as 0.
    void setAdjustedBandwidthKbit(qint64 kbit);

    // Puts a probe in place of the one initialise() made (nullptr removes it).
    void setProbe(Probe probe, std::unique_ptr<InfoInterface> replacement);
    InfoInterface *probe(Probe probe) const;

private:
    QString m_root;
    std::array<std::unique_ptr<InfoInterface>, ProbeCount> m_probes;
    NetInfo *m_net = nullptr; // m_probes[Network] when that is a NetInfo
};
