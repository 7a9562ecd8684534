/*
 * Runs real /bin/sh programs through a RunProgram task from the task factory and checks what the
 * installed run history recorded for each way they end. initTestCase opens a history in a
 * temporary folder and installs it as the recorder, so every task started afterwards writes there;
 * cleanupTestCase uninstalls it before destroying it. Each data row starts one task, interrupts it
 * once its process exists if the row asks, waits for finished, then reads back the newest use of
 * job J and compares exit code, signal, success, reason, cause and the kept output.
 */
#include "base/EventLog.h"
#include "history/UseHistory.h"
#include "tasks/TaskFactory.h"
#include "tasks/TaskRunProgram.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Upper bound for each wait on a task; the rows that run sleep 30 are expected to end by time
// limit or interrupt well before it.
constexpr int EndTimeoutMs = 30000;

// Enabled and UnlimitedUse are forced to true over whatever the row passed, and every use gets the
// origin job J, task 0, Countdown trigger 0, which the test later finds by job and reads back as
// the cause "Countdown #1".
std::unique_ptr<TaskBase> makeTask(AttributeMap map)
{
    std::unique_ptr<TaskBase> task = TaskFactory::create(QStringLiteral("RunProgram"));
    map.insert(QStringLiteral("Enabled"), QStringLiteral("true"));
    map.insert(QStringLiteral("UnlimitedUse"), QStringLiteral("true"));
    task->setAttributes(map);
    UseRecorder::Origin origin;
    origin.job = QStringLiteral("J");
    origin.task = 0;
    origin.triggerKind = QStringLiteral("Countdown");
    origin.triggerIndex = 0;
    task->setUseOrigin(origin);
    return task;
}

AttributeMap shell(const QString &command)
{
    // The command goes inside single quotes, so it must contain none itself; $$ there is the
    // shell's own process id, which lets kill -KILL $$ end the very process the task started.
    return {{QStringLiteral("Path"), QStringLiteral("/bin/sh")},
            {QStringLiteral("Args"), QStringLiteral("-c '%1'").arg(command)}};
}

} // namespace

// How each way a program can end lands in the run history: exit code or signal, success,
// why it ended, and what it wrote, kept as head, tail and the count left out.
class TestUseEndings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void endingIsRecorded_data();
    void endingIsRecorded();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<UseHistory> m_history;
};

void TestUseEndings::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_history = std::make_unique<UseHistory>();
    QVERIFY(m_history->open(m_dir.filePath(QStringLiteral("history"))));
    UseRecorder::install(m_history.get());
    // A static setting, so it is made once before any row starts a task.
    TaskRunProgram::setKillDelayMs(500);
}

void TestUseEndings::cleanupTestCase()
{
    UseRecorder::install(nullptr);
    m_history.reset();
}

void TestUseEndings::endingIsRecorded_data()
{
    QTest::addColumn<AttributeMap>("fields");
    QTest::addColumn<bool>("interrupt"); // the service stops while it runs
    QTest::addColumn<int>("exitCode");   // -1: none
    QTest::addColumn<int>("signal");     // -1: none
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("reason"); // how it starts
    QTest::addColumn<QByteArray>("outputHead");
    QTest::addColumn<qint64>("outputSkipped");
    QTest::addColumn<QByteArray>("errorHead");

    QTest::newRow("exit 0") << shell(QStringLiteral("echo fine")) << false << 0 << -1 << true << QString()
                            << QByteArray("fine\n") << qint64(0) << QByteArray();
    QTest::newRow("exit 3, both streams apart")
        << shell(QStringLiteral("echo out; echo err >&2; exit 3")) << false << 3 << -1 << false << QString()
        << QByteArray("out\n") << qint64(0) << QByteArray("err\n");
    QTest::newRow("killed by a signal") << shell(QStringLiteral("echo before; kill -KILL $$")) << false << -1 << 9
                                        << false << QString() << QByteArray("before\n") << qint64(0) << QByteArray();
    // exec replaces the shell with sleep, so the signal the time limit sends reaches the waiting
    // program itself; expected as signal 15 with a reason starting "time limit".
    AttributeMap limited = shell(QStringLiteral("echo waiting; exec sleep 30"));
    limited.insert(QStringLiteral("TimeLimitValue"), QStringLiteral("1"));
    limited.insert(QStringLiteral("TimeLimitUnit"), QStringLiteral("0"));
    QTest::newRow("time limit") << limited << false << -1 << 15 << false << QStringLiteral("time limit")
                                << QByteArray("waiting\n") << qint64(0) << QByteArray();
    QTest::newRow("service stop") << shell(QStringLiteral("exec sleep 30")) << true << -1 << 15 << false
                                  << QStringLiteral("service stopped") << QByteArray() << qint64(0) << QByteArray();
    QTest::newRow("program not found") << AttributeMap{{QStringLiteral("Path"), QStringLiteral("/nonexistent/program")}}
                                       << false << -1 << -1 << false << QStringLiteral("could not start: ")
                                       << QByteArray() << qint64(0) << QByteArray();
    // 16-byte lines, 10485760 bytes in all: the record keeps an 8 KiB head, 512 lines, and a 56
    // KiB tail, so 10485760 - 65536 bytes count as skipped.
    QTest::newRow("10 MB of output") << shell(QStringLiteral("yes 0123456789abcde | head -c 10485760")) << false << 0
                                     << -1 << true << QString() << QByteArray("0123456789abcde\n").repeated(512)
                                     << qint64(10485760 - 64 * 1024) << QByteArray();
}

void TestUseEndings::endingIsRecorded()
{
    QFETCH(AttributeMap, fields);
    QFETCH(bool, interrupt);
    QFETCH(int, exitCode);
    QFETCH(int, signal);
    QFETCH(bool, success);
    QFETCH(QString, reason);
    QFETCH(QByteArray, outputHead);
    QFETCH(qint64, outputSkipped);
    QFETCH(QByteArray, errorHead);

    std::unique_ptr<TaskBase> task = makeTask(fields);
    QSignalSpy finished(task.get(), &TaskBase::finished);
    task->start(false);
    if (interrupt) {
        // Waits until the program has a process id, so the interrupt reaches a running program
        // rather than one still starting; the cast holds because every task here is created as
        // RunProgram.
        QTRY_VERIFY_WITH_TIMEOUT(static_cast<TaskRunProgram *>(task.get())->processId() > 0, EndTimeoutMs);
        task->interrupt();
    }
    // finished may already have been emitted before this line, as for a program that cannot start,
    // and wait only sees a later emission, so the spy is checked first.
    QVERIFY(!finished.isEmpty() || finished.wait(EndTimeoutMs));

    HistoryQuery newest;
    newest.job = QStringLiteral("J");
    newest.limit = 1;
    // The first query finds the id of the newest use of J; the second fetches that use by its id.
    const QList<UseRecord> listed = m_history->uses(newest, true);
    QCOMPARE(listed.size(), 1);
    newest.use = listed.first().id;
    const UseRecord use = m_history->uses(newest, true).value(0);
    QCOMPARE(use.exitCode.value_or(-1), exitCode);
    QCOMPARE(use.signal.value_or(-1), signal);
    QCOMPARE(use.success, success);
    // Reasons are compared by prefix, since "could not start: " is followed by text from the
    // failed start.
    QVERIFY2(reason.isEmpty() ? use.reason.isEmpty() : use.reason.startsWith(reason), qPrintable(use.reason));
    QVERIFY(use.endMs.has_value());
    QCOMPARE(use.cause(), QStringLiteral("Countdown #1"));
    QVERIFY(!use.account.isEmpty());
    QVERIFY(use.output && use.error);
    QCOMPARE(use.output->head, outputHead.left(8 * 1024));
    QCOMPARE(use.output->skipped, outputSkipped);
    if (outputSkipped > 0) {
        QCOMPARE(use.output->tail.size(), 56 * 1024);
        // The stream's last bytes, whole lines of the repeated text.
        QVERIFY(use.output->tail.endsWith("0123456789abcde\n"));
    }
    QCOMPARE(use.error->head, errorHead);
}

QTEST_GUILESS_MAIN(TestUseEndings)
#include "TestUseEndings.moc"
