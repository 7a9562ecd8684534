/*
 * Turns the update endpoint's reply body into a key-to-value map and reads the outdated flag from
 * it.
 */
#include "update/VersionReply.h"

#include <QList>
#include <QRegularExpression>

VersionReply VersionReply::parse(const QByteArray &body)
{
    // The key runs up to the first '=' and the value needs at least one character, so "a=b=c"
    // gives key "a" and value "b=c", and "outdated=" is skipped.
    static const QRegularExpression line(QStringLiteral("^([^=]+)=(.+)$"));
    VersionReply reply;
    for (const QByteArray &raw : body.split('\n')) {
        const QRegularExpressionMatch match = line.match(QString::fromUtf8(raw).trimmed());
        if (match.hasMatch())
            reply.m_values.insert(match.captured(1), match.captured(2));
    }
    return reply;
}

bool VersionReply::isOutdated() const
{
    return toBool(value(QStringLiteral("outdated")));
}

bool VersionReply::toBool(const QString &text)
{
    return !(text.isEmpty() || text == QLatin1String("0") || text == QLatin1String("false"));
}
