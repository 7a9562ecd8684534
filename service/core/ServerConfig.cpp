/*
 * Reads settings.xml into the fields of ServerConfig and writes them back out. parse takes each
 * value from the first element of its name under the Settings root and keeps it only when it is in
 * range. toXml writes every field in a fixed order, with the bandwidth figure supplied by the
 * caller.
 */
#include "core/ServerConfig.h"

#include "common/ValueEncoding.h"
#include "protocol/MetricsFilePath.h"

#include <QDomDocument>
#include <QXmlStreamWriter>

bool ServerConfig::parse(const QByteArray &text)
{
    QDomDocument doc;
    // A document that fails to parse, or has another root, is rejected before any field is
    // touched.
    if (!doc.setContent(text))
        return false;
    const QDomElement root = doc.documentElement();
    if (root.tagName() != QLatin1String("Settings"))
        return false;

    // firstChildElement takes only the first element of a name, so later duplicates are ignored
    // and the elements may come in any order.
    const QDomElement bandwidth = root.firstChildElement(QStringLiteral("BandwidthAdjustment"));
    if (!bandwidth.isNull()) {
        bool ok = false;
        // Unlike the other values, a BandwidthAdjustment that is present but unreadable or out of
        // range resets the field to 0 instead of leaving it: "abc" and "55" give 0, "56" gives 56,
        // and anything above 2^40 gives 0.
        const quint64 kbit = bandwidth.text().trimmed().toULongLong(&ok);
        // 55 kbit/s or less is no line anyone has; it counts as not set.
        bandwidthAdjustmentKbit = ok && kbit > 55 && kbit <= quint64(1) << 40 ? kbit : 0;
    }
    const QDomElement remote = root.firstChildElement(QStringLiteral("AllowRemoteAccess"));
    if (!remote.isNull())
        allowRemoteAccess = ValueEncoding::readBool(remote.text());
    const QDomElement port = root.firstChildElement(QStringLiteral("PortTCP"));
    if (!port.isNull()) {
        bool ok = false;
        const int value = port.text().trimmed().toInt(&ok);
        if (ok && isValidPort(value))
            portTcp = value;
    }
    const QDomElement keep = root.firstChildElement(QStringLiteral("KeepLogDays"));
    if (!keep.isNull()) {
        bool ok = false;
        const int days = keep.text().trimmed().toInt(&ok);
        if (ok && LogRetention::isSettable(days))
            keepLogDays = days;
    }
    // A missing element gives empty text, which fails toInt, so the field keeps what it held; a
    // number its settable check refuses is dropped the same way.
    const auto readLimit = [&root](const QString &name, int &field, bool (*settable)(long long)) {
        const QDomElement element = root.firstChildElement(name);
        bool ok = false;
        const int value = element.text().trimmed().toInt(&ok);
        if (!element.isNull() && ok && settable(value))
            field = value;
    };
    readLimit(QStringLiteral("HistoryUsesPerJob"), historyUsesPerJob, &HistoryLimits::isSettableUses);
    readLimit(QStringLiteral("HistoryDays"), historyDays, &HistoryLimits::isSettableDays);
    readLimit(QStringLiteral("HistoryMegabytes"), historyMegabytes, &HistoryLimits::isSettableMegabytes);
    const QDomElement metrics = root.firstChildElement(QStringLiteral("MetricsFile"));
    // The path is checked and stored untrimmed, unlike the numbers.
    if (!metrics.isNull() && MetricsFilePath::isSettable(metrics.text()))
        metricsFile = metrics.text();
    const QDomElement hash = root.firstChildElement(QStringLiteral("AccessHash"));
    // Any text, empty included, replaces the stored value.
    if (!hash.isNull())
        accessHash = hash.text();
    return true;
}

QByteArray ServerConfig::toXml(quint64 adjustedBandwidthKbit) const
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartElement(QStringLiteral("Settings"));
    xml.writeAttribute(QStringLiteral("Version"), QStringLiteral(VSL_VERSION));
    // The figure comes from the caller; bandwidthAdjustmentKbit itself is not written.
    xml.writeTextElement(QStringLiteral("BandwidthAdjustment"), QString::number(adjustedBandwidthKbit));
    xml.writeTextElement(QStringLiteral("AllowRemoteAccess"), ValueEncoding::writeBool(allowRemoteAccess));
    xml.writeTextElement(QStringLiteral("PortTCP"), QString::number(portTcp));
    xml.writeTextElement(QStringLiteral("KeepLogDays"), QString::number(keepLogDays));
    xml.writeTextElement(QStringLiteral("HistoryUsesPerJob"), QString::number(historyUsesPerJob));
    xml.writeTextElement(QStringLiteral("HistoryDays"), QString::number(historyDays));
    xml.writeTextElement(QStringLiteral("HistoryMegabytes"), QString::number(historyMegabytes));
    // Empty values are left out, and parse then leaves those fields as they were.
    if (!metricsFile.isEmpty())
        xml.writeTextElement(QStringLiteral("MetricsFile"), metricsFile);
    if (!accessHash.isEmpty())
        xml.writeTextElement(QStringLiteral("AccessHash"), accessHash);
    xml.writeEndElement();
    // The writer opens with a line break of its own formatting; the file does not.
    while (out.startsWith('\n'))
        out.remove(0, 1);
    // The file ends with a single line break.
    out.append('\n');
    return out;
}
