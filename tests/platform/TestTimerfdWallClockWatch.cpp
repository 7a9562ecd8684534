/*
 * Checks that TimerfdWallClockWatch sends wallClockSet when the zone file it was given is
 * replaced, by a rename of a new link over it or by delete and rewrite. It also checks that a
 * write to another file in the same folder sends nothing. The zone file is a link in a temporary
 * folder to the system's UTC file.
 */
#include "platform/TimerfdWallClockWatch.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

// The zone file is one of the test's own; the real clock is never set.
class TestTimerfdWallClockWatch : public QObject
{
    Q_OBJECT

private slots:
    void zoneFileReplacementIsNoticed_data();
    void zoneFileReplacementIsNoticed();
};

void TestTimerfdWallClockWatch::zoneFileReplacementIsNoticed_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("noticed");

    QTest::newRow("new link renamed over it") << "relink" << true;
    QTest::newRow("rewritten in place") << "rewrite" << true;
    // No signal is expected here, so the test only waits 300 ms.
    QTest::newRow("another file of the folder") << "other" << false;
}

void TestTimerfdWallClockWatch::zoneFileReplacementIsNoticed()
{
    QFETCH(QString, change);
    QFETCH(bool, noticed);

    QTemporaryDir folder;
    const QString zone = folder.filePath(QStringLiteral("localtime"));
    QVERIFY(QFile::link(QStringLiteral("/usr/share/zoneinfo/UTC"), zone));
    TimerfdWallClockWatch watch(zone);
    QVERIFY(watch.watchesZone());
    QSignalSpy spy(&watch, &WallClockWatch::wallClockSet);

    if (change == QLatin1String("relink")) {
        const QString fresh = folder.filePath(QStringLiteral(".localtime.new"));
        QVERIFY(QFile::link(QStringLiteral("/usr/share/zoneinfo/Asia/Kolkata"), fresh));
        // rename swaps the link in one step, so the watched name never goes missing.
        QVERIFY(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(zone).constData()) == 0);
    } else {
        const bool rewrite = change == QLatin1String("rewrite");
        // The link is removed first, so the write makes a plain file under the same name.
        if (rewrite)
            QVERIFY(QFile::remove(zone));
        QFile file(folder.filePath(rewrite ? QStringLiteral("localtime") : QStringLiteral("timezone")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Only the change matters here, not whether the content is a valid zone file.
        file.write("TZif");
        file.close();
    }
    if (noticed)
        QVERIFY(spy.wait(5000));
    else
        QVERIFY(!spy.wait(300));
}

QTEST_GUILESS_MAIN(TestTimerfdWallClockWatch)
#include "TestTimerfdWallClockWatch.moc"
