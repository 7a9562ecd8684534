#include "monitor/UsageMonitor.h"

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
    release();
    setProbe(Memory, std::make_unique<MemInfo>(m_root));
    setProbe(Disk, std::make_unique<DiskInfo>(m_root));
    setProbe(Cpu, std::make_unique<CPUInfo>(m_root));
    auto net = std::make_unique<NetInfo>(m_root);
    net->setAdjustedBandwidth(adjusted);
    setProbe(Network, std::move(net));

    int firstError = 0;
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
}

void UsageMonitor::restartRates()
{
    for (const auto &probe : m_probes) {
        if (probe)
            probe->restartRate();
    }
}

void UsageMonitor::release()
{
    for (auto &probe : m_probes)
        probe.reset();
    m_net = nullptr;
}

int UsageMonitor::value(Probe probe) const
{
    if (probe < 0 || probe >= ProbeCount || !m_probes[probe])
        return -1;
    return m_probes[probe]->value();
}

qint64 UsageMonitor::detectedBandwidthKbit() const
{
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
    m_net->setAdjustedBandwidth(quint64(qBound<qint64>(0, kbit, maxKbit)) * 1000);
}

void UsageMonitor::setProbe(Probe probe, std::unique_ptr<InfoInterface> replacement)
{
    if (probe < 0 || probe >= ProbeCount)
        return;
    if (probe == Network)
        m_net = dynamic_cast<NetInfo *>(replacement.get());
    m_probes[probe] = std::move(replacement);
}

InfoInterface *UsageMonitor::probe(Probe probe) const
{
    return probe >= 0 && probe < ProbeCount ? m_probes[probe].get() : nullptr;
}
