/*
 * Tests ProcessSnapshot with a FakeTable that counts its scans. A snapshot scans lazily on first
 * use and keeps that picture until reset; without a table given it uses the one installed through
 * Platform, and cleanup uninstalls it after each test.
 */
#include "platform/Platform.h"
#include "platform/ProcessSnapshot.h"

#include <QTest>

namespace {

class FakeTable : public ProcessTable
{
public:
    QList<ProcessEntry> processes() const override
    {
        // scans is mutable so the const processes() can still count calls.
        ++scans;
        return list;
    }
    bool terminate(qint64) override { return false; }

    QList<ProcessEntry> list;
    mutable int scans = 0;
};

} // namespace

class TestProcessSnapshot : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { Platform::setProcessTable(nullptr); }
    void scansOnceUntilReset();
    void wholeNamesOnly();
    void listTextIsSortedEachNameOnce();
    void withoutTableNothingRuns();
};

void TestProcessSnapshot::scansOnceUntilReset()
{
    FakeTable table;
    table.list = {{1, QStringLiteral("init")}};
    ProcessSnapshot snapshot(&table);
    QCOMPARE(table.scans, 0); // nobody asked yet
    QVERIFY(snapshot.isRunning(QStringLiteral("init")));
    QCOMPARE(snapshot.processes().size(), 1);
    snapshot.listText();
    QCOMPARE(table.scans, 1);

    table.list.append({2, QStringLiteral("bash")});
    QVERIFY(!snapshot.isRunning(QStringLiteral("bash"))); // still the pass's picture
    snapshot.reset();
    QVERIFY(snapshot.isRunning(QStringLiteral("bash")));
    QCOMPARE(table.scans, 2);
    // scanCount tracks the table's own count: 2 after one reset.
    QCOMPARE(snapshot.scanCount(), 2);
}

void TestProcessSnapshot::wholeNamesOnly()
{
    FakeTable table;
    table.list = {{10, QStringLiteral("mynotepad.exe")}, {11, QStringLiteral("notepad.exe.bak")}};
    ProcessSnapshot snapshot(&table);
    // Only a whole name with the same letter case matches; '' and ',' match nothing.
    for (const char *name : {"notepad.exe", "mynotepad", "Mynotepad.exe", "", ","})
        QVERIFY2(!snapshot.isRunning(QString::fromLatin1(name)), name);
    QVERIFY(snapshot.isRunning(QStringLiteral("mynotepad.exe")));
}

void TestProcessSnapshot::listTextIsSortedEachNameOnce()
{
    FakeTable table;
    Platform::setProcessTable(&table);
    // An empty table gives an empty string, not a lone ','.
    QCOMPARE(ProcessSnapshot::runningProcessList(), QString());
    table.list = {{1, QStringLiteral("init")},   {5, QStringLiteral("bash")}, {9, QStringLiteral("bash")},
                  {12, QStringLiteral("Xorg")},  {14, QStringLiteral("xterm")}, {20, QStringLiteral("Bash")}};
    // The two 'bash' rows collapse into one entry, each name is followed by ',', and sorting
    // ignores case, with 'Bash' ahead of 'bash' on a tie.
    QCOMPARE(ProcessSnapshot::runningProcessList(), QStringLiteral("Bash,bash,init,Xorg,xterm,"));
}

void TestProcessSnapshot::withoutTableNothingRuns()
{
    // No table passed, so the snapshot falls back to the Platform one, and none is installed yet.
    ProcessSnapshot snapshot;
    QVERIFY(snapshot.processes().isEmpty());
    QVERIFY(!snapshot.isRunning(QStringLiteral("init")));
    QCOMPARE(snapshot.listText(), QString());

    // The installed table is looked up at scan time, not at construction.
    FakeTable table;
    table.list = {{1, QStringLiteral("init")}};
    Platform::setProcessTable(&table);
    snapshot.reset();
    QVERIFY(snapshot.isRunning(QStringLiteral("init")));
}

QTEST_GUILESS_MAIN(TestProcessSnapshot)
#include "TestProcessSnapshot.moc"
