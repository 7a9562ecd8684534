/*
 * Checks that RunProgram starts its program as the RunAs account, with that account's environment
 * and rights. When the program cannot start, the use must fail with exactly one logged reason, and
 * once the time limit passes the program and its children must end. Tasks come from makeTask, and
 * outcomes are read from the finished signal, the exit code, marker files the program would create
 * and the event log, which init() empties before each test. Tests that switch account skip unless
 * run as root, and cleanup() drops any service uid a row pretended to have.
 */
#include "base/EventLog.h"
#include "platform/UserAccount.h"
#include "tasks/TaskFactory.h"
#include "tasks/TaskRunProgram.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

namespace {

// Generous bound for any single use to finish.
constexpr int EndTimeoutMs = 30000;

std::unique_ptr<TaskRunProgram> makeTask(AttributeMap map)
{
    std::unique_ptr<TaskBase> base = TaskFactory::create(QStringLiteral("RunProgram"));
    std::unique_ptr<TaskRunProgram> task(qobject_cast<TaskRunProgram *>(base.release()));
    // Overrides any Enabled or UnlimitedUse the caller passed, so every use is allowed to start.
    map.insert(QStringLiteral("Enabled"), QStringLiteral("true"));
    map.insert(QStringLiteral("UnlimitedUse"), QStringLiteral("true"));
    task->setAttributes(map);
    return task;
}

bool waitForEnd(QSignalSpy &finished)
{
    // Checks the spy first, since the signal may have come before the wait began.
    return !finished.isEmpty() || finished.wait(EndTimeoutMs);
}

QStringList logLinesWith(const QString &part)
{
    QStringList lines;
    for (const QString &line : EventLog::instance().todayLines()) {
        if (line.contains(part))
            lines << line.section(QLatin1Char('\t'), 1);
    }
    return lines;
}

bool processAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    // Zombies count as ended, and so does a missing or unreadable /proc entry.
    return close >= 0 && text.mid(close + 2, 1) != "Z";
}

} // namespace

class TestRunAsAndTimeLimit : public QObject
{
    Q_OBJECT

private slots:
    void init() { EventLog::instance().reset(); }
    void cleanup() { UserAccount::setServiceUidForTests(std::nullopt); }

    void programRunsAsTheAccount();
    void startThatCannotBeDoneIsAFailure_data();
    void startThatCannotBeDoneIsAFailure();
    void folderAndProgramAreReachedAsTheAccount_data();
    void folderAndProgramAreReachedAsTheAccount();
    void timeLimitEndsTheProgramAndWhatItStarted();
    void newFieldsSurviveTheTask();
};

void TestRunAsAndTimeLimit::programRunsAsTheAccount()
{
    if (::geteuid() != 0)
        QSKIP("switching accounts needs root");
    // RunAs has spaces around it; runAsAccount() must report it trimmed to nobody.
    const auto task = makeTask({{QStringLiteral("Path"), QStringLiteral("/bin/sh")},
                                {QStringLiteral("Args"),
                                 QStringLiteral("-c 'echo $(id -u) $(id -g) $(id -G) $USER $LOGNAME $HOME $PWD $PATH'")},
                                {QStringLiteral("RunAs"), QStringLiteral(" nobody ")}});
    QSignalSpy finished(task.get(), &TaskBase::finished);
    task->start(false);
    QVERIFY(waitForEnd(finished));
    QCOMPARE(task->lastExitCode(), 0);
    QVERIFY(task->lastUseSuccess());
    QCOMPARE(task->runAsAccount(), QStringLiteral("nobody"));
    // nobody's home does not exist: the program starts in /, as a login would.
    QCOMPARE(logLinesWith(QStringLiteral("StdOutput")),
             QStringList{QStringLiteral("StdOutput by Task \u00b4RunProgram\u00b4 -> \u00b4"
                                        "65534 65534 65534 nobody nobody / / /usr/local/bin:/usr/bin:/bin \u00b4")});
}

void TestRunAsAndTimeLimit::startThatCannotBeDoneIsAFailure_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<int>("serviceUid"); // -1: the real one
    QTest::addColumn<QString>("why");
    // The reason quotes the name exactly as given.
    QTest::newRow("unknown account") << "no-such-user-vsl" << -1 << "no account named \u00b4no-such-user-vsl\u00b4";
    // The literal keeps both the NUL and the x, so the name is not root and matches no account.
    QTest::newRow("name with a NUL") << QStringLiteral("root\u0000x") << -1 << "no account named";
    // The service pretends to run as uid 4242, not root, so switching to root is refused.
    QTest::newRow("not root, asked for another") << "root" << 4242 << "only a service running as root";
}

void TestRunAsAndTimeLimit::startThatCannotBeDoneIsAFailure()
{
    QFETCH(QString, account);
    QFETCH(int, serviceUid);
    QFETCH(QString, why);
    // -1 leaves the real uid in place.
    if (serviceUid >= 0)
        UserAccount::setServiceUidForTests(uid_t(serviceUid));
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("ran"));
    const auto task = makeTask({{QStringLiteral("Path"), QStringLiteral("/bin/sh")},
                                {QStringLiteral("Args"), QStringLiteral("-c 'touch \"%1\"'").arg(marker)},
                                {QStringLiteral("RunAs"), account},
                                {QStringLiteral("RetS"), QStringLiteral("127")}});
    QSignalSpy finished(task.get(), &TaskBase::finished);
    task->start(false);
    QVERIFY(waitForEnd(finished));
    // A start that never happened has its own exit code, distinct from the 127 that RetS names as
    // expected.
    QCOMPARE(task->lastExitCode(), TaskRunProgram::NotStartedExitCode);
    // Even where 127 is the expected code: nothing ran.
    QVERIFY(!task->lastUseSuccess());
    // The missing marker shows that the shell never ran.
    QVERIFY(!QFile::exists(marker));
    const QStringList lines = logLinesWith(QStringLiteral("not started"));
    // Exactly one not-started line, and it holds the row's reason.
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.constFirst().contains(why), qPrintable(lines.constFirst()));
}

void TestRunAsAndTimeLimit::folderAndProgramAreReachedAsTheAccount_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("why"); // empty: the program runs

    // Only root may enter "locked"; "open" and "bin" are everyone's. bin, which holds
    // the program "vsl-only-here", is on the service's PATH, not on the account's.
    QTest::newRow("folder only root can enter")
        << "/bin/sh"
        << "locked"
        << "cannot enter the folder \u00b4{dir}/locked\u00b4 as \u00b4nobody\u00b4: Permission denied";
    QTest::newRow("program only on the service's PATH")
        << "vsl-only-here"
        << "open"
        << "cannot start \u00b4vsl-only-here\u00b4 as \u00b4nobody\u00b4: No such file or directory";
    QTest::newRow("program the account may not run")
        << "{dir}/bin/root-only"
        << "open"
        << "cannot start \u00b4{dir}/bin/root-only\u00b4 as \u00b4nobody\u00b4: Permission denied";
    QTest::newRow("bare name on the account's PATH") << "sh"
                                                     << "open"
                                                     << "";
    QTest::newRow("path relative to the folder") << "../bin/vsl-only-here"
                                                 << "open"
                                                 << "";
}

void TestRunAsAndTimeLimit::folderAndProgramAreReachedAsTheAccount()
{
    if (::geteuid() != 0)
        QSKIP("switching accounts needs root");
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QFETCH(QString, why);
    QTemporaryDir dir;
    // rwxr-xr-x: everyone may enter and read, and only the owner may write.
    const auto everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                          QFile::ReadOther | QFile::ExeOther;
    // The temporary folder itself must be enterable by nobody, or nothing inside it can be
    // reached.
    QVERIFY(QFile::setPermissions(dir.path(), everyone));
    QDir top(dir.path());
    QVERIFY(top.mkdir("locked") && top.mkdir("open") && top.mkdir("bin") && top.mkdir("marks"));
    // locked is rwx------, so nobody cannot enter it as a working folder.
    QVERIFY(QFile::setPermissions(top.filePath("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(QFile::setPermissions(top.filePath("open"), everyone));
    QVERIFY(QFile::setPermissions(top.filePath("bin"), everyone));
    // marks is writable by all, so a program running as nobody can create the marker there.
    QVERIFY(QFile::setPermissions(top.filePath("marks"), everyone | QFile::WriteGroup | QFile::WriteOther));
    const QString marker = top.filePath("marks/ran");
    for (const char *name : {"bin/vsl-only-here", "bin/root-only"}) {
        QFile script(top.filePath(name));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
        script.close();
        // root-only gets rwx------, so nobody may not run it, while vsl-only-here is runnable by
        // everyone.
        QVERIFY(script.setPermissions(
            qstrcmp(name, "bin/root-only") == 0 ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner : everyone));
    }
    const QByteArray pathBefore = qgetenv("PATH");
    // Only the service's PATH gets bin in front; the account gets its own PATH, as
    // programRunsAsTheAccount shows, so a bare vsl-only-here is not found as nobody.
    qputenv("PATH", QFile::encodeName(top.filePath("bin")) + ':' + pathBefore);
    // Restores PATH on every exit so later tests see the old value.
    const auto restorePath = qScopeGuard([&] { qputenv("PATH", pathBefore); });

    // {dir} in the row is replaced by this run's temporary folder, both in the path and in the
    // expected reason.
    const auto task = makeTask({{QStringLiteral("Path"), QString(path).replace("{dir}", dir.path())},
                                // The scripts leave their arguments alone.
                                {QStringLiteral("Args"), QStringLiteral("-c 'touch \"%1\"'").arg(marker)},
                                {QStringLiteral("WDir"), top.filePath(folder)},
                                {QStringLiteral("RunAs"), QStringLiteral("nobody")}});
    QSignalSpy finished(task.get(), &TaskBase::finished);
    task->start(false);
    QVERIFY(waitForEnd(finished));
    const QStringList lines = logLinesWith(QStringLiteral("not started"));
    // An empty reason means the program ran, whether sh or the script, and left the marker behind.
    if (why.isEmpty()) {
        QVERIFY2(lines.isEmpty(), qPrintable(lines.join('\n')));
        QCOMPARE(task->lastExitCode(), 0);
        QVERIFY(QFile::exists(marker));
        return;
    }
    // The log must hold exactly the task's not-started line with this row's reason.
    QCOMPARE(lines, QStringList{QStringLiteral("Task \u00b4RunProgram\u00b4 not started: ") +
                                QString(why).replace("{dir}", dir.path())});
    QCOMPARE(task->lastExitCode(), TaskRunProgram::NotStartedExitCode);
    QVERIFY(!task->lastUseSuccess());
    QVERIFY(!QFile::exists(marker));
}

void TestRunAsAndTimeLimit::timeLimitEndsTheProgramAndWhatItStarted()
{
    QTemporaryDir dir;
    const QString pidFile = dir.filePath(QStringLiteral("child.pid"));
    // Both ignore the polite request: only the kill after it ends them.
    const auto task = makeTask({{QStringLiteral("Path"), QStringLiteral("/bin/sh")},
                                {QStringLiteral("Args"), QStringLiteral("-c 'trap \"\" TERM; sleep 30 & echo $! > \"%1\"; "
                                                                        "wait; wait'")
                                                             .arg(pidFile)},
                                {QStringLiteral("TimeLimitValue"), QStringLiteral("1")},
                                {QStringLiteral("TimeLimitUnit"), QStringLiteral("0")}});
    QSignalSpy finished(task.get(), &TaskBase::finished);
    QElapsedTimer clock;
    clock.start();
    task->start(false);
    QVERIFY(waitForEnd(finished));
    const qint64 tookMs = clock.elapsed();
    // Far below the 30 seconds the sleep would take, so the use was cut short rather than waited
    // out.
    QVERIFY2(tookMs < 7000, qPrintable(QString::number(tookMs)));
    QVERIFY(!task->lastUseSuccess());
    // The shell ignored SIGTERM and was ended by SIGKILL, reported as SignalExitCodeBase plus the
    // signal number.
    QCOMPARE(task->lastExitCode(), TaskRunProgram::SignalExitCodeBase + SIGKILL);
    QCOMPARE(task->cutoff(), TaskBase::Cutoff::TimeLimit);
    QFile file(pidFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const qint64 child = file.readAll().trimmed().toLongLong();
    // The background sleep must go as well, though it is not the program itself.
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(child), EndTimeoutMs);

    // A program that ends in time is not touched.
    task->setAttributes({{QStringLiteral("Path"), QStringLiteral("/bin/true")},
                         {QStringLiteral("Enabled"), QStringLiteral("true")},
                         {QStringLiteral("UnlimitedUse"), QStringLiteral("true")},
                         {QStringLiteral("TimeLimitValue"), QStringLiteral("1")},
                         {QStringLiteral("TimeLimitUnit"), QStringLiteral("1")}});
    task->start(false);
    // The spy already holds the first use's signal, so a count of two means the second use has
    // finished.
    QVERIFY(finished.size() == 2 || finished.wait(EndTimeoutMs));
    QVERIFY(task->lastUseSuccess());
    // /bin/true ends before its limit, so no cutoff is recorded for this use.
    QCOMPARE(task->cutoff(), TaskBase::Cutoff::None);
}

void TestRunAsAndTimeLimit::newFieldsSurviveTheTask()
{
    const AttributeMap fields{{QStringLiteral("Path"), QStringLiteral("/bin/true")},
                              {QStringLiteral("RunAs"), QStringLiteral("backup")},
                              {QStringLiteral("TimeLimitValue"), QStringLiteral("90")},
                              {QStringLiteral("TimeLimitUnit"), QStringLiteral("1")}};
    const auto task = makeTask(fields);
    // Only the given keys are compared; the Enabled and UnlimitedUse that makeTask adds may also
    // be present.
    const AttributeMap written = task->attributes();
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        QCOMPARE(written.value(it.key()), it.value());
}

QTEST_GUILESS_MAIN(TestRunAsAndTimeLimit)
#include "TestRunAsAndTimeLimit.moc"
