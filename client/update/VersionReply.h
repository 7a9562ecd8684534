#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// The update endpoint's answer: lines of key=value. Lines that are not of that form are
// skipped; a later line replaces an earlier one with the same key.
class VersionReply
{
public:
    static VersionReply parse(const QByteArray &body);

    // A reply without "outdated" says nothing and counts as a failed check.
    bool isValid() const { return m_values.contains(QStringLiteral("outdated")); }
    bool isOutdated() const;
    QString value(const QString &key) const { return m_values.value(key); }

    // Empty, "0" and "false" are false, any other text true.
    static bool toBool(const QString &text);

private:
    QMap<QString, QString> m_values;
};
