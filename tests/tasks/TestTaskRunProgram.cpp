/*
 * Runs real shell commands and scripts through TaskRunProgram and checks the task's finished
 * signal, its exit code and success state, and the lines it writes to the shared EventLog. Each
 * test gets a fresh temporary folder. Tasks come from TaskFactory through makeTask, and shell
 * wraps a command in /bin/sh -c. A test starts the task, waits on a QSignalSpy with waitForEnd,
 * then runs processEvents so queued work lands before the checks. Process state is read from
 * /proc, and init and cleanup reset the log so outputLines sees only the current test's lines.
 */
#include "base/EventLog.h"
#include "tasks/TaskFactory.h"
#include "tasks/TaskRunProgram.h"

#include "FakeClock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// Upper bound in milliseconds for every wait on a program or a file; a wait that runs out fails
// the test instead of hanging.
constexpr int EndTimeoutMs = 30000;
// Every program-output log line starts with this text; outputLines uses it to pick those lines
// out, and outputLine adds the closing mark.
const QString LogPrefix = QStringLiteral("StdOutput by Task \u00b4RunProgram\u00b4 -> \u00b4");

// Enabled and UnlimitedUse default to true unless the row sets them, so every use may start; tests
// that limit uses set UnlimitedUse to false themselves.
std::unique_ptr<TaskRunProgram> makeTask(AttributeMap map)
{
    std::unique_ptr<TaskBase> base = TaskFactory::create(QStringLiteral("RunProgram"));
    // The released base pointer is cast to the concrete type, so the tests rely on the factory
    // giving a TaskRunProgram for this type name.
    std::unique_ptr<TaskRunProgram> task(qobject_cast<TaskRunProgram *>(base.release()));
    if (!map.contains(QStringLiteral("Enabled")))
        map.insert(QStringLiteral("Enabled"), QStringLiteral("true"));
    if (!map.contains(QStringLiteral("UnlimitedUse")))
        map.insert(QStringLiteral("UnlimitedUse"), QStringLiteral("true"));
    task->setAttributes(map);
    return task;
}

// Since the command sits inside single quotes, the commands here use only double quotes; a single
// quote in command would end the group.
AttributeMap shell(const QString &command)
{
    // The whole command is one argument of sh, grouped by single quotes.
    return {{QStringLiteral("Path"), QStringLiteral("/bin/sh")},
            {QStringLiteral("Args"), QStringLiteral("-c '%1'").arg(command)}};
}

// Waits for the end of the use; a program that cannot start may already have reported it.
bool waitForEnd(QSignalSpy &finished, qsizetype count = 1)
{
    // count is the total number of emissions wanted, so waiting for a task's second use passes 2
    // while the first emission stays in the spy.
    while (finished.size() < count) {
        if (!finished.wait(EndTimeoutMs))
            return false;
    }
    return true;
}

QStringList outputLines()
{
    QStringList lines;
    for (const QString &line : EventLog::instance().todayLines()) {
        // Drops the first tab-separated field and keeps all the rest, so tabs inside the logged
        // text survive the filter.
        const QString text = line.section(QLatin1Char('\t'), 1);
        if (text.startsWith(LogPrefix))
            lines << text;
    }
    return lines;
}

// Builds the exact expected line: for output "out err " it is the prefix, then out err with its
// trailing blank, then the closing mark.
QString outputLine(const QString &output)
{
    return LogPrefix + output + QStringLiteral("\u00b4");
}

// A process that has ended but was not reaped yet counts as gone.
bool processAlive(qint64 pid)
{
    // A pid of 0 or less, such as readPid's failure value, or an unreadable stat file, means the
    // process is gone.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // The state letter sits two bytes after the last ')' because the program name in parentheses
    // may itself hold ')' or blanks; 'Z' marks a zombie.
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && text.mid(close + 2, 1) != "Z";
}

// Returns 0 when the file cannot be opened or holds no number, which the callers' waits read as
// not yet written.
qint64 readPid(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return f.readAll().trimmed().toLongLong();
}

} // namespace

class TestTaskRunProgram : public QObject
{
    Q_OBJECT

private slots:
    void init();
    // Clearing the log after each test keeps a failed test's lines from reaching the next one.
    void cleanup() { EventLog::instance().reset(); }

    void exitCodeAgainstRetS_data();
    void exitCodeAgainstRetS();
    void programAndArgumentsKeepTheirBlanks_data();
    void programAndArgumentsKeepTheirBlanks();
    void programThatCannotStart_data();
    void programThatCannotStart();
    void outputReachesTheLogOnce_data();
    void outputReachesTheLogOnce();
    void stopKillsTheProgramAndWhatItStarted();
    void stopWithoutAProgramDoesNothing();
    void startWhileRunningStartsNoSecondProgram();
    void destroyingARunningTaskEndsItsProgram();
    void programRunsInASessionOfItsOwn_data();
    void programRunsInASessionOfItsOwn();
    void interruptedUseIsNoSuccess_data();
    void interruptedUseIsNoSuccess();

private:
    // Writes body as an sh script under the temporary folder, creating parent folders, and returns
    // its path, or an empty string if the file cannot be opened.
    QString writeScript(const QString &relativePath, const QByteArray &body);

    // Recreated by init for every test, so each test starts in an empty folder and the previous
    // folder goes away with the old QTemporaryDir.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestTaskRunProgram::init()
{
    EventLog::instance().reset();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString TestTaskRunProgram::writeScript(const QString &relativePath, const QByteArray &body)
{
    const QString path = m_dir->filePath(relativePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("#!/bin/sh\n" + body + "\n");
    // Made executable so the script can itself be the task's Path without naming sh.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

void TestTaskRunProgram::exitCodeAgainstRetS_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("retS"); // null: no RetS field at all
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("success");

    // RetS names the exit code that counts as success. With no RetS, an empty one or an unreadable
    // one the expected code is 0, so exit 255 fails and "none" with exit 0 succeeds.
    QTest::newRow("0 without RetS") << "exit 0" << QString() << 0 << true;
    QTest::newRow("0 with empty RetS") << "exit 0"
                                       << "" << 0 << true;
    QTest::newRow("3 expected") << "exit 3"
                                << "3" << 3 << true;
    QTest::newRow("0 where 3 expected") << "exit 0"
                                        << "3" << 0 << false;
    QTest::newRow("255") << "exit 255"
                         << "" << 255 << false;
    QTest::newRow("unreadable RetS is 0") << "exit 0"
                                          << "none" << 0 << true;
    // Ended by a signal: 128 + the signal, never a success even when RetS names that code.
    QTest::newRow("killed") << "kill -KILL $$"
                            << "" << 137 << false;
    QTest::newRow("terminated, RetS matching the code") << "kill -TERM $$"
                                                        << "143" << 143 << false;
}

void TestTaskRunProgram::exitCodeAgainstRetS()
{
    QFETCH(QString, command);
    QFETCH(QString, retS);
    QFETCH(int, exitCode);
    QFETCH(bool, success);
    // A fixed clock time lets lastUse be compared exactly with the moment of start.
    FakeClock clock(QDateTime(QDate(2024, 3, 4), QTime(22, 0, 1)));

    AttributeMap map = shell(command);
    if (!retS.isNull())
        map.insert(QStringLiteral("RetS"), retS);
    const auto task = makeTask(map);
    QSignalSpy finished(task.get(), &TaskBase::finished);

    task->start(false);
    // start returns while the program runs; the task is already running and has stamped lastUse
    // with the clock's current time.
    QVERIFY(task->isRunning());
    QCOMPARE(task->lastUse(), clock.now());
    QVERIFY(waitForEnd(finished));
    // Lets queued events settle so that any late second finished emission would show in the count
    // below.
    QCoreApplication::processEvents();

    QCOMPARE(finished.size(), 1);
    // The first argument of the single emission carries the exit code.
    QCOMPARE(finished.constFirst().constFirst().toInt(), exitCode);
    QCOMPARE(task->lastExitCode(), exitCode);
    QCOMPARE(task->lastUseSuccess(), success);
    QVERIFY(!task->isRunning());
    // A program that writes nothing leaves no output line at all.
    QVERIFY(outputLines().isEmpty());
    // The exit code is also kept as a text attribute.
    QCOMPARE(task->attributes().value(QStringLiteral("LastExitCode")), QString::number(exitCode));
}

void TestTaskRunProgram::programAndArgumentsKeepTheirBlanks_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("wdir");
    QTest::addColumn<bool>("ownFolder");

    // Path and WDir are tried bare, in double quotes and with surrounding blanks, and must still
    // name a script and folder whose names hold blanks and apostrophes; an empty WDir means the
    // test's current folder.
    QTest::newRow("unquoted, empty folder") << "{script}"
                                            << "" << true;
    QTest::newRow("double quotes") << "\"{script}\""
                                   << "\"{folder}\"" << false;
    QTest::newRow("blanks around") << "  {script} "
                                   << " {folder} " << false;
}

void TestTaskRunProgram::programAndArgumentsKeepTheirBlanks()
{
    QFETCH(QString, path);
    QFETCH(QString, wdir);
    QFETCH(bool, ownFolder);

    // The script prints its physical working folder, then each argument in brackets, so empty
    // arguments and inner blanks show.
    const QString script = writeScript(QStringLiteral("Joe's tools/it's list args.sh"),
                                       "printf '%s|' \"$(pwd -P)\"\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done");
    QVERIFY(!script.isEmpty());
    const QString folder = QDir(m_dir->filePath(QStringLiteral("Bob's work dir"))).absolutePath();
    QVERIFY(QDir().mkpath(folder));

    // Args is split shell-like but not expanded: quotes group words and keep double blanks, ""
    // gives an empty argument and $HOME stays literal, giving [one][/x/my file.txt][a
    // b][][$HOME].
    const auto task = makeTask({{QStringLiteral("Path"), path.replace(QStringLiteral("{script}"), script)},
                                {QStringLiteral("Args"), QStringLiteral(R"(one "/x/my file.txt" 'a  b'  "" $HOME)")},
                                {QStringLiteral("WDir"), wdir.replace(QStringLiteral("{folder}"), folder)}});
    QSignalSpy finished(task.get(), &TaskBase::finished);
    task->start(false);
    QVERIFY(waitForEnd(finished));

    QCOMPARE(task->lastExitCode(), 0);
    QVERIFY(task->lastUseSuccess());
    // canonicalFilePath resolves links as pwd -P does, so the two folder texts compare equal.
    const QString expectedFolder = QFileInfo(ownFolder ? QDir::currentPath() : folder).canonicalFilePath();
    QCOMPARE(outputLines(), QStringList{outputLine(expectedFolder + "|[one][/x/my file.txt][a  b][][$HOME]")});
}

void TestTaskRunProgram::programThatCannotStart_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("wdir");

    // Each row fails before any program runs: a missing file, a name not found on PATH, an empty
    // quoted path, a file without execute rights, or an unusable working folder.
    QTest::newRow("missing program") << "/nonexistent/program"
                                     << "";
    QTest::newRow("missing program in PATH") << "no-such-program-vsl"
                                             << "";
    QTest::newRow("empty path") << "  \"\" "
                                << "";
    QTest::newRow("not executable") << "{dir}/plain.txt"
                                    << "";
    QTest::newRow("missing folder") << "/bin/true"
                                    << "{dir}/no such folder";
    QTest::newRow("folder is a file") << "/bin/true"
                                      << "{dir}/plain.txt";
}

void TestTaskRunProgram::programThatCannotStart()
{
    QFETCH(QString, path);
    QFETCH(QString, wdir);
    QFile plain(m_dir->filePath(QStringLiteral("plain.txt")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.write("exit 0\n");
    plain.close();

    // RetS is set to 127, the shell's usual code for a command not found, and the failed start
    // must still count as no success.
    const auto task = makeTask({{QStringLiteral("Path"), path.replace(QStringLiteral("{dir}"), m_dir->path())},
                                {QStringLiteral("WDir"), wdir.replace(QStringLiteral("{dir}"), m_dir->path())},
                                {QStringLiteral("RetS"), QStringLiteral("127")}});
    QSignalSpy finished(task.get(), &TaskBase::finished);
    task->start(false);
    QVERIFY(waitForEnd(finished));
    QCoreApplication::processEvents();

    QCOMPARE(finished.size(), 1);
    // The task reports its own NotStartedExitCode rather than a code from a shell.
    QCOMPARE(finished.constFirst().constFirst().toInt(), TaskRunProgram::NotStartedExitCode);
    QCOMPARE(task->lastExitCode(), TaskRunProgram::NotStartedExitCode);
    QVERIFY(!task->lastUseSuccess());
    QVERIFY(!task->isRunning());

    // The task is usable again, and nothing late from the failed start disturbs the next use.
    AttributeMap next = shell(QStringLiteral("exit 5"));
    // next goes straight to setAttributes, not through makeTask, so Enabled is given again here.
    next.insert(QStringLiteral("Enabled"), QStringLiteral("true"));
    task->setAttributes(next);
    task->start(false);
    // The spy still holds the first emission, so the second use is awaited by a total count of 2.
    QVERIFY(waitForEnd(finished, 2));
    QCoreApplication::processEvents();
    QCOMPARE(finished.size(), 2);
    QCOMPARE(task->lastExitCode(), 5);
}

void TestTaskRunProgram::outputReachesTheLogOnce_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("output"); // null: no log line

    QTest::newRow("no output") << "exit 0" << QString();
    // Standard error is merged into the same line, and each line break becomes a blank, which
    // gives the trailing blank.
    QTest::newRow("error output is merged") << "echo out; echo err >&2; exit 2"
                                            << "out err ";
    QTest::newRow("line breaks and control characters") << R"(printf "a\nb\r\nc\td\001e\n")"
                                                        << "a b c d e ";
    // 4087 x, a line feed and the marker are the last 4096 bytes.
    QTest::newRow("only the tail of a chatty program")
        << R"(head -c 1200000 /dev/zero | tr "\0" x; printf "\nEND-MARK")"
        << QString(4087, QLatin1Char('x')) + " END-MARK";
    // 2049 two-byte characters and z: the cut falls inside the second character.
    QTest::newRow("cut inside a character")
        << "i=0; while [ $i -lt 2049 ]; do printf \"\u00e9\"; i=$((i+1)); done; printf z"
        << QString(2047, QChar(0xe9)) + "z";
}

void TestTaskRunProgram::outputReachesTheLogOnce()
{
    QFETCH(QString, command);
    QFETCH(QString, output);

    const auto task = makeTask(shell(command));
    QSignalSpy finished(task.get(), &TaskBase::finished);
    // The output line stands before the job's line about the end of the use.
    qsizetype linesAtEnd = -1;
    // Records how many output lines exist when finished is emitted; an equal count at the end
    // shows the line was logged before the signal and not again after it.
    connect(task.get(), &TaskBase::finished, this, [&] { linesAtEnd = outputLines().size(); });
    task->start(false);
    QVERIFY(waitForEnd(finished));

    // Each use logs exactly one line, or none when nothing was written.
    QCOMPARE(outputLines(), output.isNull() ? QStringList() : QStringList{outputLine(output)});
    QCOMPARE(linesAtEnd, outputLines().size());
}

void TestTaskRunProgram::stopKillsTheProgramAndWhatItStarted()
{
    const QString pidFile = m_dir->filePath(QStringLiteral("child.pid"));
    // The shell starts sleep in the background, writes its pid to a file and waits, so stopping
    // must also reach a process the task never started directly.
    const auto task = makeTask(shell(QStringLiteral("echo started; sleep 60 & echo $! > \"%1\"; wait").arg(pidFile)));
    QSignalSpy finished(task.get(), &TaskBase::finished);
    task->start(false);
    // The pid file appears only after the background sleep exists.
    QTRY_VERIFY_WITH_TIMEOUT(readPid(pidFile) > 0, EndTimeoutMs);
    const qint64 child = readPid(pidFile);
    QVERIFY(processAlive(child));

    task->stop();
    // Right after stop the task is still running; the end is reported later through finished.
    QVERIFY(task->isRunning());
    QVERIFY(waitForEnd(finished));
    QCoreApplication::processEvents();

    QCOMPARE(finished.size(), 1);
    // SignalExitCodeBase + 9 is the code for an end by SIGKILL.
    QCOMPARE(task->lastExitCode(), TaskRunProgram::SignalExitCodeBase + 9);
    QVERIFY(!task->lastUseSuccess());
    QVERIFY(!task->isRunning());
    // Output written before the kill is still logged, once.
    QCOMPARE(outputLines(), QStringList{outputLine(QStringLiteral("started "))});
    // The background sleep is not the task's own process, so its end is polled.
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(child), EndTimeoutMs);
}

void TestTaskRunProgram::stopWithoutAProgramDoesNothing()
{
    const auto task = makeTask(shell(QStringLiteral("exit 4")));
    QSignalSpy finished(task.get(), &TaskBase::finished);
    // A stop before any start, and another after the end, must neither emit finished nor change
    // the exit code.
    task->stop();
    task->start(false);
    QVERIFY(waitForEnd(finished));
    task->stop();
    QCoreApplication::processEvents();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(task->lastExitCode(), 4);
}

void TestTaskRunProgram::startWhileRunningStartsNoSecondProgram()
{
    const QString runs = m_dir->filePath(QStringLiteral("runs.txt"));
    // Each run appends one line to runs, and exec makes sleep keep the shell's pid, so one run
    // shows as one line and one pid.
    AttributeMap map = shell(QStringLiteral("echo run >> \"%1\"; exec sleep 60").arg(runs));
    map.insert(QStringLiteral("UnlimitedUse"), QStringLiteral("false"));
    map.insert(QStringLiteral("NumUsesLeft"), QStringLiteral("5"));
    const auto task = makeTask(map);
    QSignalSpy finished(task.get(), &TaskBase::finished);

    task->start(false);
    const qint64 pid = task->processId();
    QVERIFY(pid > 0);
    // Two more starts while running, the last one asking to start alone.
    task->start(false);
    task->start(true);
    QCOMPARE(task->processId(), pid);
    // Three start calls on 5 uses leave 3, and startedAlone stays false from the first start even
    // though the last call passed true.
    QCOMPARE(task->usesLeft(), 3);
    QVERIFY(!task->startedAlone());

    task->stop();
    QVERIFY(waitForEnd(finished));
    QCoreApplication::processEvents();
    QCOMPARE(finished.size(), 1);
    QFile file(runs);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("run\n"));
}

void TestTaskRunProgram::destroyingARunningTaskEndsItsProgram()
{
    const QString pidFile = m_dir->filePath(QStringLiteral("child.pid"));
    auto task = makeTask(shell(QStringLiteral("sleep 60 & echo $! > \"%1\"; wait").arg(pidFile)));
    QSignalSpy finished(task.get(), &TaskBase::finished);
    task->start(false);
    QTRY_VERIFY_WITH_TIMEOUT(readPid(pidFile) > 0, EndTimeoutMs);
    const qint64 program = task->processId();
    const qint64 child = readPid(pidFile);

    // Destroying the task while its program runs must end the program, emit no finished and log no
    // output.
    task.reset();
    QCoreApplication::processEvents();
    QCOMPARE(finished.size(), 0);
    // Checked at once: processAlive counts a zombie as gone, so the program only has to have
    // ended.
    QVERIFY(!processAlive(program));
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(child), EndTimeoutMs);
    QVERIFY(outputLines().isEmpty());
}

void TestTaskRunProgram::programRunsInASessionOfItsOwn_data()
{
    QTest::addColumn<QString>("account");
    // A null account leaves RunAs empty; the nobody row needs root to switch accounts.
    QTest::newRow("service's account") << QString();
    QTest::newRow("another account") << QStringLiteral("nobody");
}

void TestTaskRunProgram::programRunsInASessionOfItsOwn()
{
    QFETCH(QString, account);
    if (!account.isEmpty() && ::geteuid() != 0)
        QSKIP("switching accounts needs root");
    AttributeMap map = shell(QStringLiteral("exec sleep 60"));
    map.insert(QStringLiteral("RunAs"), account);
    const auto task = makeTask(map);
    QSignalSpy finished(task.get(), &TaskBase::finished);
    task->start(false);
    const qint64 pid = task->processId();
    QVERIFY(pid > 0);
    // Fields after the name: state, parent, group, session, terminal.
    const auto statFields = [pid] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return QList<QByteArray>();
        const QByteArray text = stat.readAll();
        return text.mid(text.lastIndexOf(')') + 2).split(' ');
    };
    // Waits until the shell has replaced itself with sleep, so the checks below see the program
    // and not the shell before exec.
    QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath(),
                              QFileInfo(QStringLiteral("/bin/sleep")).canonicalFilePath(), EndTimeoutMs);
    const QList<QByteArray> fields = statFields();
    QVERIFY(fields.size() > 4);
    // The program leads its own session and its own process group and has no controlling terminal,
    // which reads as 0.
    QCOMPARE(fields.at(3).toLongLong(), pid);
    QCOMPARE(fields.at(2).toLongLong(), pid);
    QCOMPARE(fields.at(4), QByteArray("0"));
    // Standard input comes from /dev/null.
    QCOMPARE(QFile::symLinkTarget(QStringLiteral("/proc/%1/fd/0").arg(pid)), QStringLiteral("/dev/null"));
    task->stop();
    QVERIFY(waitForEnd(finished));
}

void TestTaskRunProgram::interruptedUseIsNoSuccess_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("exitCode");
    // The shell either ends on TERM with 143, which is 128 + 15, or traps it and exits 0; both
    // must count as no success.
    QTest::newRow("ended by the signal") << "sleep 60 & touch \"{ready}\"; wait" << 143;
    QTest::newRow("ends cleanly on the signal") << "trap \"exit 0\" TERM; sleep 60 & touch \"{ready}\"; wait" << 0;
}

void TestTaskRunProgram::interruptedUseIsNoSuccess()
{
    QFETCH(QString, command);
    QFETCH(int, exitCode);
    // The use before succeeded; from the start of this one that is no longer the news.
    const QString ready = m_dir->filePath(QStringLiteral("ready"));
    AttributeMap map = shell(command.replace(QStringLiteral("{ready}"), ready));
    // A stored earlier use that succeeded, so the reset at start can be seen.
    map.insert(QStringLiteral("LastUse"), QStringLiteral("2024-03-04T10:00:00"));
    map.insert(QStringLiteral("LastUseSuccess"), QStringLiteral("true"));
    const auto task = makeTask(map);
    QVERIFY(task->lastUseSuccess());
    QSignalSpy finished(task.get(), &TaskBase::finished);
    task->start(false);
    // Starting already clears success, both in the object and in its text attribute.
    QVERIFY(!task->lastUseSuccess());
    QCOMPARE(task->attributes().value(QStringLiteral("LastUseSuccess")), QStringLiteral("false"));
    // The shell must have set its trap before the signal comes.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ready), EndTimeoutMs);

    // interrupt ends the use as a service stop does and marks that as its cutoff.
    task->interrupt();
    QVERIFY(waitForEnd(finished));
    QCoreApplication::processEvents();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(task->lastExitCode(), exitCode);
    QVERIFY(!task->lastUseSuccess());
    QCOMPARE(task->cutoff(), TaskBase::Cutoff::ServiceStop);
}

QTEST_GUILESS_MAIN(TestTaskRunProgram)
#include "TestTaskRunProgram.moc"
