#pragma once

#include "monitor/InfoInterface.h"
#include "monitor/ProcFile.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <string_view>
#include <vector>

// Network usage: bytes received and sent per second over the machine's real interfaces
// (/proc/net/dev), as a share of adjustedBandwidth, the bandwidth that counts as 100 %.
// Real interfaces are those backed by a device (/sys/class/net/IF/device); where none is,
// as in a container, those that hold a default route. Bridges, veths, tunnels, VLANs and
// the loopback are left out: what they carry either never leaves the machine or crosses a
// real interface as well, and would count twice. detectedBandwidth is the highest link
// speed a counted interface reports (/sys/class/net/IF/speed).
class NetInfo : public InfoInterface
{
public:
    // What counts when no interface reports a speed; a tiny figure here would show any traffic as 100 %.
    static constexpr quint64 UnknownBandwidth = 1'000'000'000;
    static constexpr quint64 InitialAdjustedBandwidth = 1'000'000;
    // Which interfaces count, and their link speeds, are read again after this long and
    // whenever the list of interfaces changes; not on every sample, as some drivers ask the
    // hardware for the speed and a container host has many interfaces.
    static constexpr qint64 LinkRefreshMs = 60'000;

    explicit NetInfo(const QString &root = QString());

    bool initialise() override;
    void update() override;
    void restartRate() override
    {
        m_hasPrevious = false;
        m_value = 0;
    }
    int value() const override { return m_available ? m_value : -1; }

    // Bit/s.
    quint64 detectedBandwidth() const { return m_detectedBandwidth; }
    quint64 adjustedBandwidth() const { return m_adjustedBandwidth; }
    void setAdjustedBandwidth(quint64 bitsPerSecond) { m_adjustedBandwidth = bitsPerSecond; }
    // The interfaces whose traffic and speed counted at the last update, in /proc/net/dev order.
    QList<QByteArray> countedInterfaces() const;

private:
    struct Interface
    {
        QByteArray name;
        quint64 bytes = 0;     // received + sent
        quint64 speedBits = 0; // 0 when unknown or not counted
        bool loopback = false;
        bool counted = false;
    };

    static const Interface *find(const std::vector<Interface> &list, std::string_view name);
    // Fills m_current; false when the text is broken.
    bool parse(std::string_view text);
    QByteArray sysFolder(const Interface &interface) const;
    void readLinks();
    void refreshLinks(bool force, qint64 nowMs);

    QString m_root;
    ProcFile m_netDev;
    std::vector<Interface> m_current;
    std::vector<Interface> m_previous;
    bool m_hasPrevious = false;
    qint64 m_previousMs = 0;
    qint64 m_linksReadMs = 0;
    quint64 m_detectedBandwidth = UnknownBandwidth;
    quint64 m_adjustedBandwidth = InitialAdjustedBandwidth;
    bool m_available = false;
    int m_value = 0;
};
