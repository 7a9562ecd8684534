/*
 * Tests ProcProcessTable on a fake /proc tree built in a temporary folder and on the real one.
 * writeFile and makeLink create missing parent folders first, so each fixture entry takes one
 * call. The fixture test checks which folders count as processes, their order and where each name
 * comes from; the terminate tests check which pids are refused and that a real child of the test
 * is ended.
 */
#include "platform/ProcProcessTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <unistd.h>

namespace {

// A failing QVERIFY here marks the test failed but returns only from this helper, so the caller
// carries on.
void writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

void makeLink(const QString &target, const QString &link)
{
    QDir().mkpath(QFileInfo(link).absolutePath());
    // symlink does not need its target to exist, so the fixture can point at any path.
    QCOMPARE(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
}

} // namespace

class TestProcProcessTable : public QObject
{
    Q_OBJECT

private slots:
    void fixtureTableInPidOrder();
    void nameFromExeLink_data();
    void nameFromExeLink();
    void missingRootIsAnEmptyList();
    void terminateRefusesWhatIsNoOrdinaryProcess_data();
    void terminateRefusesWhatIsNoOrdinaryProcess();
    void terminateKillsAChildOfTheTest();
};

void TestProcProcessTable::fixtureTableInPidOrder()
{
    QTemporaryDir dir;
    const QString proc = dir.path() + QStringLiteral("/proc");
    makeLink(QStringLiteral("/sbin/init"), proc + QStringLiteral("/1/exe"));
    writeFile(proc + QStringLiteral("/1/comm"), "systemd\n");
    // Dangling links are what a process's exe looks like from the outside: only the text counts.
    makeLink(QStringLiteral("/usr/lib/firefox/firefox-bin (deleted)"), proc + QStringLiteral("/42/exe"));
    // Kernel threads have no exe link and PF_KTHREAD among their flags: never listed.
    writeFile(proc + QStringLiteral("/7/comm"), "kworker/0:1H-kb\n");
    writeFile(proc + QStringLiteral("/7/stat"), "7 (kworker/0:1H-kb) I 2 0 0 0 -1 69238880 0 0 0 0\n");
    writeFile(proc + QStringLiteral("/3/comm"), "ksoftirqd/0\n");
    writeFile(proc + QStringLiteral("/3/stat"), "3 (ksoftirqd/0) S 2 0 0 0 -1 2129984 0 0\n");
    // Another user's process: no readable exe link, comm cut at 15 characters; a name with
    // blanks and parentheses must not shift the flags field.
    writeFile(proc + QStringLiteral("/1000/comm"), "averyveryverylo\n");
    writeFile(proc + QStringLiteral("/1000/stat"), "1000 (a) b (c) S 1 1000 1000 0 -1 4194560 0 0\n");
    // A comm without a stat file is still listed, under its comm text, as 1001 shows in the
    // expected list.
    writeFile(proc + QStringLiteral("/1001/comm"), "no stat\n");
    // The link keeps the full name that comm cuts to 15 characters; the expected list takes the
    // link's name for 100.
    makeLink(QStringLiteral("/opt/tools/averyveryverylongprogramname"), proc + QStringLiteral("/100/exe"));
    writeFile(proc + QStringLiteral("/100/comm"), "averyveryverylo\n");
    makeLink(QStringLiteral("/usr/bin/caf\u00e9"), proc + QStringLiteral("/250/exe"));
    // Ended while the list was read: neither exe nor comm.
    QVERIFY(QDir().mkpath(proc + QStringLiteral("/12")));
    // Not processes.
    for (const char *junk : {"self", "sys", "0", "007", "12a", "-5", "99999999999", "2147483648"})
        writeFile(proc + QLatin1Char('/') + QLatin1String(junk) + QStringLiteral("/comm"), "junk\n");
    // thread-self points at a process folder, yet 1000 must appear only once.
    makeLink(QStringLiteral("1000"), proc + QStringLiteral("/thread-self"));

    const QList<ProcessEntry> list = ProcProcessTable(proc).processes();
    QList<qint64> pids;
    QStringList names;
    for (const ProcessEntry &entry : list) {
        pids << entry.pid;
        names << entry.name;
    }
    // Numeric pid order: as text, 100 and 1000 would sort before 42.
    QCOMPARE(pids, (QList<qint64>{1, 42, 100, 250, 1000, 1001}));
    QCOMPARE(names, (QStringList{QStringLiteral("init"), QStringLiteral("firefox-bin"),
                                 QStringLiteral("averyveryverylongprogramname"), QStringLiteral("caf\u00e9"),
                                 QStringLiteral("averyveryverylo"), QStringLiteral("no stat")}));
}

void TestProcProcessTable::nameFromExeLink_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QString>("name");
    QTest::newRow("path") << QByteArray("/usr/bin/bash") << QStringLiteral("bash");
    QTest::newRow("deleted") << QByteArray("/tmp/a b (deleted)") << QStringLiteral("a b");
    // Only a trailing ' (deleted)' is removed; anywhere else it stays part of the name.
    QTest::newRow("deleted only at the end") << QByteArray("/x/ (deleted)y") << QStringLiteral(" (deleted)y");
    QTest::newRow("no folder") << QByteArray("prog") << QStringLiteral("prog");
    QTest::newRow("memfd") << QByteArray("/memfd:jit (deleted)") << QStringLiteral("memfd:jit");
    // A link that is only '/' gives a null name.
    QTest::newRow("folder only") << QByteArray("/") << QString();
}

void TestProcProcessTable::nameFromExeLink()
{
    QFETCH(QByteArray, target);
    QFETCH(QString, name);
    QCOMPARE(ProcProcessTable::nameFromExeLink(target), name);
}

void TestProcProcessTable::missingRootIsAnEmptyList()
{
    QVERIFY(ProcProcessTable(QStringLiteral("/nonexistent-proc-root")).processes().isEmpty());
}

void TestProcProcessTable::terminateRefusesWhatIsNoOrdinaryProcess_data()
{
    QTest::addColumn<qint64>("pid");
    QTest::newRow("the service itself") << qint64(::getpid());
    QTest::newRow("init") << qint64(1);
    // kill() takes 0 and negative numbers as process groups, -1 as every process.
    QTest::newRow("0") << qint64(0);
    QTest::newRow("-1") << qint64(-1);
    QTest::newRow("-pid") << -qint64(::getpid());
    // Numbers that turn into -1 or 0 when cut to pid_t.
    QTest::newRow("2^32-1") << qint64(0xffffffffll);
    QTest::newRow("2^32") << qint64(0x100000000ll);
    // One above the largest pid_t cannot be any process id.
    QTest::newRow("above pid_t") << qint64(std::numeric_limits<pid_t>::max()) + 1;
}

void TestProcProcessTable::terminateRefusesWhatIsNoOrdinaryProcess()
{
    QFETCH(qint64, pid);
    ProcProcessTable table;
    QVERIFY(!table.terminate(pid));
}

void TestProcProcessTable::terminateKillsAChildOfTheTest()
{
    // The shell waits for input that never comes; it starts no children of its own.
    QProcess child;
    // The shell blocks reading stdin, which QProcess keeps open, until the test ends it.
    child.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("read line")});
    QVERIFY(child.waitForStarted());
    const qint64 pid = child.processId();

    ProcProcessTable table;
    const QList<ProcessEntry> list = table.processes();
    // The real /proc list must also come in strictly rising pid order.
    for (qsizetype i = 1; i < list.size(); ++i)
        QVERIFY(list[i - 1].pid < list[i].pid);
    // Returns the name listed for a pid, or a null string when the pid is absent.
    auto entryOf = [&list](qint64 wanted) {
        const auto it =
            std::find_if(list.begin(), list.end(), [wanted](const ProcessEntry &e) { return e.pid == wanted; });
        return it == list.end() ? QString() : it->name;
    };
    // /bin/sh may be a link to another shell, so the expected name is the last part of its
    // resolved path.
    QCOMPARE(entryOf(pid), QFileInfo(QStringLiteral("/bin/sh")).canonicalFilePath().section(QLatin1Char('/'), -1));
    QCOMPARE(entryOf(::getpid()), QStringLiteral("test_procprocesstable"));

    QVERIFY(table.terminate(pid));
    QVERIFY(child.waitForFinished(10000));
    // A process ended by a signal counts as a crash exit for QProcess.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
}

QTEST_GUILESS_MAIN(TestProcProcessTable)
#include "TestProcProcessTable.moc"
