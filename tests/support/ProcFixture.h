#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <tuple>

// A fixture root for the usage probes: proc/ and sys/ files written in place, so a probe
// that keeps its file open sees every new content, as it does with the kernel's files.
class ProcFixture
{
public:
    QString root() const { return m_dir.path(); }

    void write(const QString &relative, const QByteArray &text);
    void mkdir(const QString &relative);

    // The text of /proc/net/dev for interfaces given as name, bytes received, bytes sent.
    static QByteArray netDev(const QList<std::tuple<QByteArray, quint64, quint64>> &interfaces);

private:
    QTemporaryDir m_dir;
};
