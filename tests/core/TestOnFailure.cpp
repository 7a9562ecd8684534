/*
 * Starts a real Core, or only a JobRegistry with an OnFailureRunner, and gives a job a shell
 * script as the program it runs for failures. The script writes its VSL_ environment, its
 * arguments, a copy and the mode of the output file it is given, and a run count into the test's
 * temporary folder, where the tests read them back together with event log lines and use history.
 * Cases cover failing and successful runs, a use left open in history and found at startup, a
 * runner without history, a run under the task's account when the tests run as root, and removal
 * of left-over output files after a day. cleanup empties and recreates the one temporary folder,
 * so each test starts without files from the last.
 */
#include "CoreFixture.h"
#include "FakeClock.h"

#include "base/EventLog.h"
#include "core/FailureWatch.h"
#include "core/OnFailureRunner.h"
#include "history/UseHistory.h"
#include "jobs/JobRegistry.h"
#include "jobs/JobServer.h"
#include "tasks/TaskBase.h"
#include "tasks/TaskRunProgram.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Upper bound in milliseconds for each wait on a task or program to end.
constexpr int EndTimeoutMs = 30000;
// Holds a non-ASCII letter, which the environment and log lines must carry through unchanged.
const QString JobName = QStringLiteral("Nightly \u00e4");

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// A job of one RunProgram task running command in sh, with onFailure as its program for failures.
QString job(const QString &command, const QString &onFailure, const QString &timeLimit = QString())
{
    // The command goes to sh -c in single quotes, and the whole argument string is escaped for the
    // XML.
    QString task = QStringLiteral("<Enabled>true</Enabled><UnlimitedUse>true</UnlimitedUse><Path>/bin/sh</Path>"
                                  "<Args>%1</Args>")
                       .arg(escaped(QStringLiteral("-c '%1'").arg(command)));
    // The time limit is written only when given; the data column gives it in seconds.
    if (!timeLimit.isEmpty())
        task += QStringLiteral("<TimeLimitValue>%1</TimeLimitValue><TimeLimitUnit>0</TimeLimitUnit>").arg(timeLimit);
    // OnFailureArgs quotes its second argument, so the program gets two arguments, "first" and
    // "second one", as the args file shows.
    return QStringLiteral("<Job Name='%1'><Main><Enabled>true</Enabled><OnFailure>%2</OnFailure>"
                          "<OnFailureArgs>first &quot;second one&quot;</OnFailureArgs></Main>"
                          "<TaskList><Task Type='RunProgram'>%3</Task></TaskList></Job>")
        .arg(escaped(JobName), escaped(onFailure), task);
}

QString readText(const QString &path)
{
    QFile file(path);
    // An empty string when the file is missing, which tests read as "never written".
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList linesWith(const QString &text)
{
    QStringList found;
    // A substring match over every line written today.
    for (const QString &line : EventLog::instance().todayLines()) {
        if (line.contains(text))
            found << line;
    }
    return found;
}

} // namespace

// The program a job names for its failures, run by the real service code: when it runs,
// what it finds in its environment and output file, and how its own end is told.
class TestOnFailure : public QObject
{
    Q_OBJECT

private slots:
    // Shortens the RunProgram kill delay to 500 ms for every test in the class.
    void initTestCase() { TaskRunProgram::setKillDelayMs(500); }
    void init();
    void cleanup();
    void programRunsForFailures_data();
    void programRunsForFailures();
    void crashInterruptedUseIsAFailure();
    void withoutHistoryThereIsNoOutputFile();
    void programRunsAsTheTasksAccount();
    void leftOverOutputGoesAfterADay();

private:
    // The script the job names: writes its environment, arguments and output file to
    // files of the test's, counts its runs, then does tail.
    QString script(const QString &tail) const;
    QString path(const char *name) const { return m_dir.filePath(QLatin1String(name)); }

    // One folder for the whole class; cleanup empties it between tests.
    QTemporaryDir m_dir;
};

void TestOnFailure::init()
{
    EventLog::instance().reset();
    QVERIFY(m_dir.isValid());
}

void TestOnFailure::cleanup()
{
    EventLog::instance().reset();
    // removeRecursively removes the folder itself too, so it is made again for the next test.
    QDir(m_dir.path()).removeRecursively();
    QVERIFY(QDir().mkpath(m_dir.path()));
}

QString TestOnFailure::script(const QString &tail) const
{
    // Always the same file, so each call replaces the script before it is used.
    const QString file = m_dir.filePath(QStringLiteral("on-failure.sh"));
    QFile out(file);
    // An empty path on failure, which leaves the job with an empty program.
    if (!out.open(QIODevice::WriteOnly))
        return {};
    // Only the eight VSL_ variables are kept and sorted, so the test can compare them as a list in
    // order. The %s and %a are not numbered markers, so arg leaves them for printf and stat.
    // Output and mode are written only when VSL_OUTPUT is not empty; count is appended so a second
    // run would show a second line; the tail runs last, so its exit status is the script's.
    out.write(QStringLiteral("#!/bin/sh\n"
                             "env | grep -E '^VSL_(JOB|TASK|TASK_KIND|EXIT_CODE|SIGNAL|REASON|USE|OUTPUT)=' | sort > '%1/env'\n"
                             "printf '%s|' \"$@\" > '%1/args'\n"
                             "[ -n \"$VSL_OUTPUT\" ] && cat \"$VSL_OUTPUT\" > '%1/output'\n"
                             "[ -n \"$VSL_OUTPUT\" ] && stat -c %a \"$VSL_OUTPUT\" > '%1/mode'\n"
                             "echo ran >> '%1/count'\n"
                             "%2\n")
                  .arg(m_dir.path(), tail)
                  .toUtf8());
    out.close();
    // Owner-only, with execute, so the service can run the script.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return file;
}

void TestOnFailure::programRunsForFailures_data()
{
    QTest::addColumn<QString>("command");   // the task's
    QTest::addColumn<QString>("timeLimit"); // the task's, in seconds
    QTest::addColumn<QString>("onFailure"); // "script": the test's script
    QTest::addColumn<QString>("tail");      // what the script does at its end
    QTest::addColumn<bool>("runs");
    QTest::addColumn<QString>("logged"); // the end of the log line about it

    // The tail decides how the script itself ends, and logged is the part of the log line after
    // the program's name.
    QTest::newRow("exit 3: runs") << QStringLiteral("echo out; echo err >&2; exit 3") << QString()
                                  << QStringLiteral("script") << QStringLiteral("exit 0") << true
                                  << QStringLiteral("ended with exit code 0");
    QTest::newRow("success: does not run") << QStringLiteral("echo fine") << QString() << QStringLiteral("script")
                                           << QStringLiteral("exit 0") << false << QString();
    QTest::newRow("its own failure is logged, and starts nothing")
        << QStringLiteral("exit 3") << QString() << QStringLiteral("script") << QStringLiteral("exit 5") << true
        << QStringLiteral("failed: exit code 5");
    // An absolute path that does not exist: the start fails and is logged, and no script runs.
    QTest::newRow("not found") << QStringLiteral("exit 3") << QString() << QStringLiteral("/nonexistent/alert")
                               << QString() << false << QStringLiteral("failed: could not start: ");
    // A relative path is refused before any attempt to start it.
    QTest::newRow("relative path") << QStringLiteral("exit 3") << QString() << QStringLiteral("bin/alert") << QString()
                                   << false
                                   << QStringLiteral("not run: a relative path; the service needs the full path");
    // A one-second limit on the task; exec makes sleep the script's process, so the limit's signal
    // 15 reaches it directly.
    QTest::newRow("under the task's time limit")
        << QStringLiteral("exit 3") << QStringLiteral("1") << QStringLiteral("script")
        << QStringLiteral("exec sleep 30") << true << QStringLiteral("failed: time limit (signal 15)");
}

void TestOnFailure::programRunsForFailures()
{
    QFETCH(QString, command);
    QFETCH(QString, timeLimit);
    QFETCH(QString, onFailure);
    QFETCH(QString, tail);
    QFETCH(bool, runs);
    QFETCH(QString, logged);

    const QString program = onFailure == QLatin1String("script") ? script(tail) : onFailure;
    // A fresh Core per row, with its data under the test folder.
    std::unique_ptr<Core> core = CoreFixture::create(path("data"));
    QVERIFY(core->startUp());
    QVERIFY(core->jobRegistry().create(job(command, program, timeLimit)));
    OnFailureRunner &runner = core->onFailureRunner();
    QSignalSpy ended(&runner, &OnFailureRunner::programEnded);
    QSignalSpy finished(core->jobRegistry().job(0)->task(0), &TaskBase::finished);

    // Sub -1 starts the whole job, that is, its one task.
    core->jobRegistry().start(0, -1);
    QVERIFY(finished.wait(EndTimeoutMs));
    // Started, or not, as the use ended.
    const bool started = runner.runningCount() == 1 || !ended.isEmpty();
    // A program that could not start still sends programEnded, although runs is false for it, so
    // the signal is awaited instead of comparing started with runs.
    if (logged.contains(QLatin1String("could not start")))
        QVERIFY(ended.wait(EndTimeoutMs) || !ended.isEmpty());
    else
        QCOMPARE(started, runs);
    if (runs)
        QVERIFY(!ended.isEmpty() || ended.wait(EndTimeoutMs));

    const QString head = QStringLiteral("On failure of \u00b4%1\u00b4: \u00b4%2\u00b4 ").arg(JobName, program);
    const QStringList lines = linesWith(QStringLiteral("On failure of"));
    if (logged.isEmpty()) {
        QVERIFY2(lines.isEmpty(), qPrintable(lines.join(u'\n')));
    } else {
        // Exactly one line, starting with the quoted job and program and ending with the expected
        // text.
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(head + logged), qPrintable(lines.first()));
    }
    // Never a second run, nor a use of the job: the program's end starts nothing.
    QCOMPARE(runner.runningCount(), 0);
    // The script appended "ran" once when it ran, and the file does not exist when it did not.
    QCOMPARE(readText(path("count")), runs ? QStringLiteral("ran\n") : QString());
    // The task's use is closed and is the only use of the job; the program's own run adds none.
    QCOMPARE(core->history().openUseCount(), 0);
    HistoryQuery query;
    query.job = JobName;
    const QList<UseRecord> uses = core->history().uses(query, true);
    QCOMPARE(uses.size(), 1);
    if (!runs)
        return;

    const QStringList environment = readText(path("env")).split(u'\n', Qt::SkipEmptyParts);
    // All eight variables are set, some of them empty.
    QCOMPARE(environment.size(), 8);
    // mid(11) strips the 11 characters of "VSL_OUTPUT=".
    const QString output = environment.filter(QStringLiteral("VSL_OUTPUT=")).value(0).mid(11);
    QVERIFY(output.startsWith(path("data") + QLatin1String("/on-failure/use-")));
    // In sorted order: the task number is one-based for origin task 0, SIGNAL is empty when the
    // task ended with an exit code, and USE is the history id of the failed use.
    QCOMPARE(environment, (QStringList{QStringLiteral("VSL_EXIT_CODE=3"), QStringLiteral("VSL_JOB=") + JobName,
                                       QStringLiteral("VSL_OUTPUT=") + output, QStringLiteral("VSL_REASON=exit code 3"),
                                       QStringLiteral("VSL_SIGNAL="), QStringLiteral("VSL_TASK=1"),
                                       QStringLiteral("VSL_TASK_KIND=RunProgram"),
                                       QStringLiteral("VSL_USE=%1").arg(uses.first().id)}));
    QCOMPARE(readText(path("args")), QStringLiteral("first|second one|"));
    // The copy holds standard output and error in the order they were written, and is empty for
    // commands that print nothing.
    QCOMPARE(readText(path("output")),
             command.startsWith(QLatin1String("echo out")) ? QStringLiteral("out\nerr\n") : QString());
    // The output file is readable and writable by its owner only.
    QCOMPARE(readText(path("mode")), QStringLiteral("600\n"));
    // The file goes with the program.
    QVERIFY(!QFile::exists(output));
}

void TestOnFailure::crashInterruptedUseIsAFailure()
{
    // A use that was open when the service went away, as the history finds it at its start.
    {
        // The history is closed at the end of the block, before the Core opens the same folder.
        UseHistory history;
        QVERIFY(history.open(path("data") + QLatin1String("/history")));
        UseRecorder::Start start;
        start.origin.job = JobName;
        start.origin.task = 0;
        start.taskKind = QStringLiteral("RunProgram");
        start.startMs = QDateTime::currentMSecsSinceEpoch();
        const quint64 use = history.useStarted(start);
        QVERIFY(use > 0);
        // Output recorded and flushed while the use is still open, as it stands when the service
        // stops.
        history.useOutput(use, UseRecorder::Stream::Output, "so far\n");
        history.flushOutput();
    }
    QVERIFY(QDir().mkpath(path("data") + QLatin1String("/jobs")));
    const QString program = script(QStringLiteral("exit 0"));
    // Written as a file so that the job exists when startUp loads the jobs folder.
    QFile jobFile(path("data") + QLatin1String("/jobs/0000.xml"));
    QVERIFY(jobFile.open(QIODevice::WriteOnly));
    jobFile.write(job(QStringLiteral("exit 0"), program).toUtf8());
    jobFile.close();

    std::unique_ptr<Core> core = CoreFixture::create(path("data"));
    // Spies are made before startUp, since the failure is reported during it.
    QSignalSpy failed(&core->failureWatch(), &FailureWatch::useFailed);
    QSignalSpy ended(&core->onFailureRunner(), &OnFailureRunner::programEnded);
    QVERIFY(core->startUp());
    QCOMPARE(failed.size(), 1);
    const FailedUse use = failed.first().first().value<FailedUse>();
    QCOMPARE(use.job, JobName);
    QCOMPARE(use.reason, QStringLiteral("interrupted by a crash"));
    // A use cut short by a crash has neither an exit code nor a signal.
    QVERIFY(!use.exitCode && !use.signal);
    QVERIFY(ended.wait(EndTimeoutMs));
    const QString environment = readText(path("env"));
    QVERIFY2(environment.contains(QStringLiteral("VSL_REASON=interrupted by a crash\n")), qPrintable(environment));
    QVERIFY(environment.contains(QStringLiteral("VSL_EXIT_CODE=\n")));
    QVERIFY2(environment.contains(QStringLiteral("VSL_OUTPUT=/")), qPrintable(environment));
    // The output file passed to the program holds what was recorded before the use was cut short.
    QCOMPARE(readText(path("output")), QStringLiteral("so far\n"));
}

void TestOnFailure::withoutHistoryThereIsNoOutputFile()
{
    // A runner with no history set, so it has no use output to hand over.
    JobRegistry registry;
    QVERIFY(registry.create(job(QStringLiteral("exit 3"), script(QStringLiteral("exit 0")))));
    OnFailureRunner runner(registry);
    runner.setOutputFolder(path("output"));
    QSignalSpy ended(&runner, &OnFailureRunner::programEnded);
    FailedUse use;
    use.job = JobName;
    use.task = 0;
    use.taskKind = QStringLiteral("RunProgram");
    // The use ended by signal 9, with no exit code set.
    use.signal = 9;
    runner.onUseFailed(use);
    QVERIFY(ended.wait(EndTimeoutMs));
    const QString environment = readText(path("env"));
    QVERIFY2(environment.contains(QStringLiteral("VSL_OUTPUT=\n")), qPrintable(environment));
    // SIGNAL and TASK are next to each other in the sorted list; the task is again counted from
    // one.
    QVERIFY(environment.contains(QStringLiteral("VSL_SIGNAL=9\nVSL_TASK=1\n")));
    QVERIFY(environment.contains(QStringLiteral("VSL_USE=\n")));
    // With nothing to copy, the output folder is never created.
    QVERIFY(!QFile::exists(path("output")));
}

void TestOnFailure::programRunsAsTheTasksAccount()
{
    if (::geteuid() != 0)
        QSKIP("switching accounts needs root");
    // Read and execute for everyone, so the nobody account can reach the folder and run the
    // script.
    const QFileDevice::Permissions everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                              QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                              QFileDevice::ExeOther;
    QVERIFY(QFile::setPermissions(m_dir.path(), everyone));
    QVERIFY(QDir().mkpath(path("marks")));
    // The marks folder is also writable by all, so the script running as nobody can write its
    // report there.
    QVERIFY(QFile::setPermissions(path("marks"), everyone | QFileDevice::WriteGroup | QFileDevice::WriteOther));
    const QString program = path("tell.sh");
    QFile out(program);
    QVERIFY(out.open(QIODevice::WriteOnly));
    // Reports the account it runs as, the job and exit code it is given, the owner and mode of the
    // output file, and that file's contents.
    out.write(QStringLiteral("#!/bin/sh\n{ id -un; echo \"$VSL_JOB/$VSL_EXIT_CODE\"; stat -c '%U %a' \"$VSL_OUTPUT\"; "
                             "cat \"$VSL_OUTPUT\"; } > '%1/marks/told'\n")
                  .arg(m_dir.path())
                  .toUtf8());
    out.close();
    QVERIFY(QFile::setPermissions(program, everyone));

    // A failed use of the job's task, as the history keeps it.
    UseHistory history;
    QVERIFY(history.open(path("history")));
    UseRecorder::Start start;
    start.origin.job = JobName;
    start.origin.task = 0;
    start.taskKind = QStringLiteral("RunProgram");
    start.startMs = QDateTime::currentMSecsSinceEpoch();
    const quint64 id = history.useStarted(start);
    // Recorded on the error stream; the program later finds it in its output file.
    history.useOutput(id, UseRecorder::Stream::Error, "only for nobody\n");
    UseRecorder::End end;
    end.endMs = start.startMs + 1;
    end.exitCode = 3;
    history.useEnded(id, end);

    JobRegistry registry;
    // RunAs is placed before Path, inside the task's settings.
    QVERIFY(registry.create(job(QStringLiteral("exit 3"), program)
                                .replace(QStringLiteral("<Path>"), QStringLiteral("<RunAs>nobody</RunAs><Path>"))));
    OnFailureRunner runner(registry);
    runner.setHistory(&history);
    runner.setOutputFolder(path("on-failure"));
    QSignalSpy ended(&runner, &OnFailureRunner::programEnded);
    FailedUse failed;
    failed.job = JobName;
    failed.task = 0;
    failed.taskKind = QStringLiteral("RunProgram");
    failed.exitCode = 3;
    // The use id lets the runner find the use's output in the history it was given.
    failed.use = qint64(id);
    runner.onUseFailed(failed);
    QVERIFY(ended.wait(EndTimeoutMs));
    // The program ran as nobody and got a file owned by nobody with mode 600 that held the
    // recorded output.
    QCOMPARE(readText(path("marks/told")), QStringLiteral("nobody\n%1/3\nnobody 600\nonly for nobody\n").arg(JobName));
    // Others may pass through the folder to their own file, but not see what else is there.
    QCOMPARE(QFileInfo(path("on-failure")).permissions() & (QFileDevice::ReadOther | QFileDevice::ExeOther),
             QFileDevice::ExeOther);
    // The output file was removed once the program ended.
    QCOMPARE(QDir(path("on-failure")).entryList(QDir::Files).size(), 0);
}

void TestOnFailure::leftOverOutputGoesAfterADay()
{
    JobRegistry registry;
    OnFailureRunner runner(registry);
    runner.setOutputFolder(path("on-failure"));
    QVERIFY(QDir().mkpath(path("on-failure")));
    // One file named like the runner's output files and one that is not.
    for (const char *name : {"use-1-abcdef", "kept-by-someone"}) {
        QFile file(path("on-failure") + QLatin1Char('/') + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The files were made at the real time; the clock starts 23 hours later, too soon for either
    // to go.
    FakeClock clock(QDateTime::currentDateTime().addSecs(23 * 3600));
    QCOMPARE(runner.removeExpiredOutput(), 0);
    // Two more hours make 25 hours, so the use- file goes and the other file stays.
    clock.advance(2 * 3600 * 1000);
    QCOMPARE(runner.removeExpiredOutput(), 1);
    QCOMPARE(QDir(path("on-failure")).entryList(QDir::Files), QStringList{QStringLiteral("kept-by-someone")});
}

QTEST_GUILESS_MAIN(TestOnFailure)
#include "TestOnFailure.moc"
