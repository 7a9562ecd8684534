/*
 * Writes files and folders under the fixture's temporary root and builds /proc/net/dev text for
 * the usage probe tests.
 */
#include "ProcFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

void ProcFixture::write(const QString &relative, const QByteArray &text)
{
    const QString path = m_dir.path() + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Truncate rewrites an existing file in its place instead of replacing it; a failed QVERIFY
    // returns from this helper only.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(text), text.size());
}

void ProcFixture::mkdir(const QString &relative)
{
    QVERIFY(QDir().mkpath(m_dir.path() + QLatin1Char('/') + relative));
}

QByteArray ProcFixture::netDev(const QList<std::tuple<QByteArray, quint64, quint64>> &interfaces)
{
    QByteArray text = "Inter-|   Receive                                                |  Transmit\n"
                      " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs "
                      "drop fifo colls carrier compressed\n";
    for (const auto &[name, received, sent] : interfaces) {
        // Each row is the name padded to six columns, then bytes received and bytes sent, each
        // followed by seven zero counters, e.g. "  eth0: 100 0 0 0 0 0 0 0 200 0 0 0 0 0 0 0".
        text += name.rightJustified(6) + ": " + QByteArray::number(received) + " 0 0 0 0 0 0 0 " +
                QByteArray::number(sent) + " 0 0 0 0 0 0 0\n";
    }
    return text;
}
