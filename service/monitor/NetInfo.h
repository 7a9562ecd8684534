#pragma once

#include "monitor/InfoInterface.h"
#include "monitor/ProcFile.h"

#include <QByteArray>
#include <QString>

#include <string_view>
#include <vector>

// Network usage: bytes received and sent per second over every interface but the
// loopback (/proc/net/dev), as a share of adjustedBandwidth, the bandwidth that
// counts as 100 %. detectedBandwidth is the highest link speed an interface reports
// (/sys/class/net/IF/speed); virtual interfaces report none.
class NetInfo : public InfoInterface
{
public:
    // What counts when no interface reports a speed; a tiny figure here would show any traffic as 100 %.
    static constexpr quint64 UnknownBandwidth = 1'000'000'000;
    static constexpr quint64 InitialAdjustedBandwidth = 1'000'000;
    // Link speeds are read again after this many updates (and whenever the interfaces change):
    // some drivers ask the hardware for them.
    static constexpr int SpeedRefreshUpdates = 40;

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

private:
    struct Interface
    {
        QByteArray name;
        quint64 bytes = 0;     // received + sent
        quint64 speedBits = 0; // 0 when unknown
        bool loopback = false;
    };

    static const Interface *find(const std::vector<Interface> &list, std::string_view name);
    // Fills m_current; false when the text is broken.
    bool parse(std::string_view text);
    void readLinkInfo(Interface &interface) const;
    void refreshSpeeds(bool force);

    QString m_root;
    ProcFile m_netDev;
    std::vector<Interface> m_current;
    std::vector<Interface> m_previous;
    bool m_hasPrevious = false;
    qint64 m_previousMs = 0;
    int m_updatesSinceSpeeds = 0;
    quint64 m_detectedBandwidth = UnknownBandwidth;
    quint64 m_adjustedBandwidth = InitialAdjustedBandwidth;
    bool m_available = false;
    int m_value = 0;
};
