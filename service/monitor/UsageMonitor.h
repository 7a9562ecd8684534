#pragma once

#include "monitor/InfoInterface.h"
#include "protocol/UsageFigure.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <deque>
#include <memory>

class NetInfo;

// The four usage figures of the machine: processor, memory, disk and network, each a
// percentage, -1 for a probe that does not exist or cannot read its source. Sampled
// on every heartbeat while a client or a usage trigger looks at the figures; read by the
// "Refresh" answer and by usage triggers. Used on the event-loop thread only.
//
// A rate is only as true as the interval it covers, so the monitor keeps its recent
// samples with their times: an answer gives each figure as the mean over a stated window,
// time-weighted, of the samples taken since the rates last started.
class UsageMonitor
{
public:
    enum Probe { Cpu, Memory, Disk, Network, ProbeCount };
    static_assert(int(Cpu) == int(UsageFigure::Cpu) && int(Network) == int(UsageFigure::Network));

    // Samples closer together than this say little (the processor's counters tick in
    // hundredths of a second) and only add noise for usage triggers.
    static constexpr qint64 MinIntervalMs = 100;
    // A sample older than this is stale for an answer: a heartbeat and a bit.
    static constexpr qint64 StaleMs = 300;
    // After a pause this long a rate would say nothing about now: rates start over.
    static constexpr qint64 RestartAfterMs = 2000;
    // A window may reach this much beyond what was asked, to take whole samples.
    static constexpr qint64 WindowSlackMs = 125;
    // The longest window kept, and the most samples kept for it (a clock that stands
    // still must not let them pile up).
    static constexpr qint64 MaxWindowMs = 10000;
    static constexpr std::size_t MaxSamples = 256;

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
    // Updates memory, disk, processor and network, in that order, and keeps the figures
    // with the time (Clock::current()).
    void sample();
    // Samples unless the newest sample is younger than maxAgeMs; after RestartAfterMs
    // without a sample, the rates start over first.
    void sampleIfOlderThan(qint64 maxAgeMs);
    // Before the first sample after a pause: rates start over, as at start-up.
    void restartRates();
    // Each figure as the mean over the samples that cover at most windowMs (plus
    // WindowSlackMs, capped at MaxWindowMs) up to the newest sample, with the window
    // they cover; 0 takes the newest sample alone. A figure without a sample since the
    // rates started is the probe's latest value with window 0.
    UsageFigures figures(qint64 windowMs) const;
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
    struct Sample
    {
        qint64 atMs = 0;
        QDateTime at;
        std::array<int, ProbeCount> values{};
        // The values are rates since the sample before, which is kept too.
        bool rated = false;
    };

    QString m_root;
    std::deque<Sample> m_samples;
    bool m_ratesRestarted = true;
    std::array<std::unique_ptr<InfoInterface>, ProbeCount> m_probes;
    NetInfo *m_net = nullptr; // m_probes[Network] when that is a NetInfo
};
