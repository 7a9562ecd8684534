/*
 * Owns one probe per slot, updates them together into timestamped samples held in a deque, and
 * averages those samples per probe for answers. sampleIfOlderThan() decides when to sample and
 * when rates restart, sample() marks each sample as rated or not, and figures() walks back from
 * the newest sample over rated samples only. m_net mirrors the network slot, so the bandwidth
 * calls reach NetInfo directly.
 */
#include "monitor/UsageMonitor.h"

#include "base/Clock.h"
#include "monitor/CPUInfo.h"
#include "monitor/DiskInfo.h"
#include "monitor/MemInfo.h"
#include "monitor/NetInfo.h"

#include <cerrno>
#include <limits>

UsageMonitor::UsageMonitor(const QString &root) : m_root(root) {}

UsageMonitor::~UsageMonitor() = default;

UsageMonitor &UsageMonitor::instance()
{
    static UsageMonitor monitor;
    return monitor;
}

bool UsageMonitor::initialise()
{
    // A bandwidth set before survives a second initialise.
    const quint64 adjusted = m_net ? m_net->adjustedBandwidth() : NetInfo::InitialAdjustedBandwidth;
    // release() also clears the samples and marks the rates as restarted, so the new probes' first
    // sample is not rated against the old ones.
    release();
    setProbe(Memory, std::make_unique<MemInfo>(m_root));
    setProbe(Disk, std::make_unique<DiskInfo>(m_root));
    setProbe(Cpu, std::make_unique<CPUInfo>(m_root));
    auto net = std::make_unique<NetInfo>(m_root);
    net->setAdjustedBandwidth(adjusted);
    setProbe(Network, std::move(net));

    int firstError = 0;
    // Every probe is initialised even after one fails, but only the first failure's errno is kept.
    for (const Probe probe : {Memory, Disk, Cpu, Network}) {
        if (!m_probes[probe]->initialise() && firstError == 0)
            firstError = errno ? errno : EIO; // a probe's read leaves errno as its failed call set it
    }
    if (firstError != 0)
        qWarning("Error status=%08x", unsigned(firstError));
    return firstError == 0;
}

void UsageMonitor::sample()
{
    for (const Probe probe : {Memory, Disk, Cpu, Network}) {
        if (m_probes[probe])
            m_probes[probe]->update();
    }
    const Clock &clock = Clock::current();
    Sample taken;
    taken.atMs = clock.monotonicMs();
    taken.at = clock.now();
    for (int probe = 0; probe < ProbeCount; ++probe)
        taken.values[probe] = value(Probe(probe));
    // Not rated after a restart, without an earlier sample, or when the monotonic clock has not
    // moved past the last sample, since that interval would have no length to weight by.
    taken.rated = !m_ratesRestarted && !m_samples.empty() && taken.atMs > m_samples.back().atMs;
    m_ratesRestarted = false;
    m_samples.push_back(std::move(taken));
    // Whatever a window could reach, and the sample its first interval starts from.
    while (m_samples.size() > MaxSamples ||
           (m_samples.size() > 2 && m_samples.back().atMs - m_samples[1].atMs > MaxWindowMs + WindowSlackMs))
        m_samples.pop_front();
}

void UsageMonitor::sampleIfOlderThan(qint64 maxAgeMs)
{
    const qint64 now = Clock::current().monotonicMs();
    // E.g. with maxAgeMs 300, a sample 250 ms old is reused; at 2500 ms old, past RestartAfterMs,
    // the rates restart and the new sample is unrated.
    if (!m_samples.empty() && now - m_samples.back().atMs < maxAgeMs)
        return;
    if (m_samples.empty() || now - m_samples.back().atMs > RestartAfterMs)
        restartRates();
    sample();
}

void UsageMonitor::restartRates()
{
    for (const auto &probe : m_probes) {
        if (probe)
            probe->restartRate();
    }
    m_ratesRestarted = true;
}

UsageFigures UsageMonitor::figures(qint64 windowMs) const
{
    UsageFigures figures;
    for (int probe = 0; probe < ProbeCount; ++probe) {
        UsageFigure &figure = figures[probe];
        figure.value = value(Probe(probe));
        figure.windowMs = 0;
        if (m_samples.empty())
            continue;
        const Sample &newest = m_samples.back();
        figure.at = newest.at.toString(Qt::ISODateWithMs);
        // E.g. windowMs 1000 reaches 1125 ms; a negative window counts as 0, and no window reaches
        // past 10125 ms.
        const qint64 reach = qMin(qMax<qint64>(windowMs, 0) + WindowSlackMs, MaxWindowMs + WindowSlackMs);
        // Each sample's figure held since the sample before it: weighted by that time.
        __int128 weighted = 0;
        qint64 covered = 0;
        // Trace: rated samples at 1000 and 2000 ms with values 10 and 30 after one at 0 ms.
        // windowMs 1000 takes only the newest (30 over 1000 ms), because the next interval starts
        // 2000 ms back, past 1125; windowMs 2000 takes both, (30*1000 + 10*1000) / 2000 = 20.
        for (std::size_t i = m_samples.size() - 1; i > 0; --i) {
            const Sample &sample = m_samples[i];
            const qint64 from = m_samples[i - 1].atMs;
            // The newest interval is taken even when it is longer than reach. An unrated sample or
            // a -1 value ends the walk, so a window never spans a restart or a failed read.
            if (!sample.rated || sample.values[probe] < 0 || (covered > 0 && newest.atMs - from > reach))
                break;
            weighted += __int128(sample.values[probe]) * (sample.atMs - from);
            covered += sample.atMs - from;
            if (windowMs <= 0)
                break;
        }
        if (covered > 0) {
            // Adding half the covered time rounds to the nearest whole percent.
            figure.value = int((weighted + covered / 2) / covered);
            figure.windowMs = int(covered);
        }
    }
    return figures;
}

void UsageMonitor::release()
{
    for (auto &probe : m_probes)
        probe.reset();
    m_net = nullptr;
    m_samples.clear();
    m_ratesRestarted = true;
}

int UsageMonitor::value(Probe probe) const
{
    // -1 is also what a probe reports when it cannot read.
    if (probe < 0 || probe >= ProbeCount || !m_probes[probe])
        return -1;
    return m_probes[probe]->value();
}

qint64 UsageMonitor::detectedBandwidthKbit() const
{
    // Integer division truncates, e.g. 1999 bit/s reads as 1 kbit.
    return m_net ? qint64(m_net->detectedBandwidth() / 1000) : -1;
}

qint64 UsageMonitor::adjustedBandwidthKbit() const
{
    return m_net ? qint64(m_net->adjustedBandwidth() / 1000) : -1;
}

void UsageMonitor::setAdjustedBandwidthKbit(qint64 kbit)
{
    if (!m_net)
        return;
    // A negative figure would turn into an enormous unsigned bandwidth; it means nothing usable.
    constexpr qint64 maxKbit = qint64(std::numeric_limits<qint64>::max() / 1000);
    // The cap keeps kbit * 1000 within qint64; e.g. 5000 kbit becomes 5000000 bit/s.
    m_net->setAdjustedBandwidth(quint64(qBound<qint64>(0, kbit, maxKbit)) * 1000);
}

void UsageMonitor::setProbe(Probe probe, std::unique_ptr<InfoInterface> replacement)
{
    if (probe < 0 || probe >= ProbeCount)
        return;
    // A network replacement that is not a NetInfo leaves m_net null, so the bandwidth calls return
    // -1 and ignore settings.
    if (probe == Network)
        m_net = dynamic_cast<NetInfo *>(replacement.get());
    m_probes[probe] = std::move(replacement);
}

InfoInterface *UsageMonitor::probe(Probe probe) const
{
    return probe >= 0 && probe < ProbeCount ? m_probes[probe].get() : nullptr;
}
