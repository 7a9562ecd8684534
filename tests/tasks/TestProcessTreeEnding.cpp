/*
 * Checks that ending a RunProgram use, whether by its time limit, by a request or by destroying
 * the task, ends every process the program started. It covers running with no tracker, with the
 * subreaper tracker and with the cgroup tracker. Three shell scripts, written once into a
 * temporary folder, build the process trees, and inner.sh appends the pid of each process that
 * must end to a file the test reads back. Each row installs its tracker globally and shortens the
 * kill delay, and cleanup() undoes both after every row.
 */
#include "base/EventLog.h"
#include "platform/CgroupUseTracker.h"
#include "platform/Platform.h"
#include "platform/SubreaperUseTracker.h"
#include "tasks/TaskFactory.h"
#include "tasks/TaskRunProgram.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Upper bound for each wait: on the program starting, on the use finishing and on the processes
// going.
constexpr int EndTimeoutMs = 15000;
// Kill delay for these rows; cleanup() puts TaskRunProgram's default back.
constexpr int ShortKillDelayMs = 300;

// Ignores SIGTERM (and so does the sleep it becomes), after writing its pid to $1.
const char InnerScript[] = "trap '' TERM\necho $$ >> \"$1\"\nexec sleep 30\n";
// The program's child ignores SIGTERM; the program itself ends on it.
const char ChildScript[] = "sh \"$(dirname \"$0\")/inner.sh\" \"$1\" &\nwait\n";
// A grandchild in a session of its own, whose parent has ended at once: it belongs to no
// group or session of the program's, and its parent is not the program.
const char SessionScript[] = "sh -c 'setsid sh \"$0\" \"$1\" &' \"$(dirname \"$0\")/inner.sh\" \"$1\"\nsleep 30\n";

// exists stays false for a pid whose /proc entry cannot be read.
struct ProcState
{
    bool exists = false;
    bool zombie = false;
};

// The command name in parentheses may itself contain ')', so the state letter is taken two
// characters after the last one: in "42 (sh) Z 1" it is the 'Z'.
ProcState procState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return {true, close >= 0 && text.mid(close + 2, 1) == "Z"};
}

QList<qint64> pidsIn(const QString &path)
{
    QList<qint64> pids;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : file.readAll().split('\n')) {
            // Blank or non-numeric lines parse to 0 and are skipped.
            if (const qint64 pid = line.trimmed().toLongLong(); pid > 0)
                pids << pid;
        }
    }
    return pids;
}

bool writeFile(const QString &path, const char *text)
{
    QFile file(path);
    // The scripts are run through sh, so they need no execute bit; a short write counts as a
    // failure.
    return file.open(QIODevice::WriteOnly) && file.write(text) == qint64(qstrlen(text));
}

} // namespace

class TestProcessTreeEnding : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { EventLog::instance().reset(); }
    void cleanup();

    void everyProcessOfTheUseEnds_data();
    void everyProcessOfTheUseEnds();

private:
    // Holds inner.sh, child.sh and session.sh for all rows; the last two find inner.sh next to
    // themselves through $0.
    QTemporaryDir m_scripts;
};

void TestProcessTreeEnding::initTestCase()
{
    QVERIFY(m_scripts.isValid());
    QVERIFY(writeFile(m_scripts.filePath(QStringLiteral("inner.sh")), InnerScript));
    QVERIFY(writeFile(m_scripts.filePath(QStringLiteral("child.sh")), ChildScript));
    QVERIFY(writeFile(m_scripts.filePath(QStringLiteral("session.sh")), SessionScript));
}

void TestProcessTreeEnding::cleanup()
{
    Platform::setUseProcessTracker(nullptr);
    TaskRunProgram::setKillDelayMs(TaskRunProgram::TimeLimitKillDelayMs);
}

void TestProcessTreeEnding::everyProcessOfTheUseEnds_data()
{
    QTest::addColumn<QString>("tracker");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("end");
    // Without a tracker only the program's process group is in reach: enough for a child
    // that stays in it, even once the program itself has gone.
    QTest::newRow("group, child.sh, time limit") << "none"
                                                 << "child.sh"
                                                 << "time limit";
    // Twelve rows besides the one above: two trackers, times two scripts, times three ways to end.
    for (const char *tracker : {"subreaper", "cgroup"}) {
        for (const char *script : {"child.sh", "session.sh"}) {
            // "task destroyed" is how the service's stop ends what still runs.
            for (const char *end : {"time limit", "request", "task destroyed"})
                QTest::addRow("%s, %s, %s", tracker, script, end) << tracker << script << end;
        }
    }
}

void TestProcessTreeEnding::everyProcessOfTheUseEnds()
{
    QFETCH(QString, tracker);
    QFETCH(QString, script);
    QFETCH(QString, end);
    const bool byTimeLimit = end == QLatin1String("time limit");

    // Started before the program, by the same parent: it must live on.
    QProcess bystander;
    bystander.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
    QVERIFY(bystander.waitForStarted());
    // Ends the bystander on any exit from the row, failed checks included.
    const auto endBystander = qScopeGuard([&bystander] {
        bystander.kill();
        bystander.waitForFinished();
    });

    QString cgroup;
    std::unique_ptr<UseProcessTracker> useTracker;
    if (tracker == QLatin1String("subreaper")) {
        auto subreaper = std::make_unique<SubreaperUseTracker>();
        QVERIFY2(subreaper->isValid(), qPrintable(subreaper->errorString()));
        useTracker = std::move(subreaper);
    } else if (tracker == QLatin1String("cgroup")) {
        if (::geteuid() != 0)
            QSKIP("making a cgroup needs root");
        const QString own = CgroupUseTracker::ownCgroupFolder();
        if (own.isEmpty())
            QSKIP("no cgroup v2 here");
        // A folder below the test's own cgroup, named after its pid; the use-* groups are expected
        // inside it.
        cgroup = own + QStringLiteral("/vsl-test-%1").arg(::getpid());
        if (::mkdir(QFile::encodeName(cgroup).constData(), 0755) != 0)
            QSKIP(qPrintable(QStringLiteral("cannot make a cgroup below %1").arg(own)));
        useTracker = std::make_unique<CgroupUseTracker>(cgroup);
    }
    // Made after the tracker is set up, so it runs on every exit from the row and tries to remove
    // the folder.
    const auto removeCgroup = qScopeGuard([&cgroup] {
        if (!cgroup.isEmpty())
            ::rmdir(QFile::encodeName(cgroup).constData());
    });
    // The tracker is installed by raw pointer while useTracker keeps owning it until the end of
    // the row.
    Platform::setUseProcessTracker(useTracker.get());
    TaskRunProgram::setKillDelayMs(ShortKillDelayMs);

    QTemporaryDir dir;
    const QString pidFile = dir.filePath(QStringLiteral("pids"));
    AttributeMap fields{
        {QStringLiteral("Path"), QStringLiteral("/bin/sh")},
        {QStringLiteral("Args"), QStringLiteral("\"%1\" \"%2\"").arg(m_scripts.filePath(script), pidFile)},
        {QStringLiteral("Enabled"), QStringLiteral("true")},
        {QStringLiteral("UnlimitedUse"), QStringLiteral("true")}};
    if (byTimeLimit) {
        fields.insert(QStringLiteral("TimeLimitValue"), QStringLiteral("1"));
        fields.insert(QStringLiteral("TimeLimitUnit"), QStringLiteral("0"));
    }
    std::unique_ptr<TaskBase> base = TaskFactory::create(QStringLiteral("RunProgram"));
    // Moves ownership from base into a TaskRunProgram pointer so the task-specific calls can be
    // reached.
    std::unique_ptr<TaskRunProgram> task(qobject_cast<TaskRunProgram *>(base.release()));
    task->setAttributes(fields);
    QSignalSpy finished(task.get(), &TaskBase::finished);
    QSignalSpy processesEnded(task.get(), &TaskRunProgram::processesEnded);
    task->start(false);
    const qint64 leader = task->processId();
    QVERIFY(leader > 0);
    // Waits until inner.sh has logged its pid, so the whole tree is running before it gets ended.
    QTRY_VERIFY_WITH_TIMEOUT(!pidsIn(pidFile).isEmpty(), EndTimeoutMs);
    if (!cgroup.isEmpty()) {
        // Born inside: the program joined its group before exec.
        QFile own(QStringLiteral("/proc/%1/cgroup").arg(leader));
        QVERIFY(own.open(QIODevice::ReadOnly));
        // The /proc cgroup line holds the path below the cgroup root, so it is matched from
        // "/vsl-test-" on, followed by a use-* child group.
        QVERIFY2(own.readAll().contains(QFile::encodeName(cgroup).mid(QFile::encodeName(cgroup).indexOf("/vsl-test-")) +
                                        "/use-"),
                 "the program is not in its use's cgroup");
    }
    if (end == QLatin1String("task destroyed")) {
        // Destroying the task ends what still runs; finished is not checked here, and task is null
        // from now on.
        task.reset();
    } else {
        if (end == QLatin1String("request"))
            task->endAllProcesses();
        // The signal may already be in the spy, so wait only when it is empty.
        QVERIFY(!finished.isEmpty() || finished.wait(EndTimeoutMs));
        QCOMPARE(finished.size(), 1);
        // A use that had to be ended does not count as a success.
        QVERIFY(!task->lastUseSuccess());
        // The rest of the tree may outlive the program's own exit by up to the kill delay;
        // processesEnded is expected once it is all gone.
        QTRY_VERIFY_WITH_TIMEOUT(!task->hasProcessesLeft(), EndTimeoutMs);
        QTRY_VERIFY(!processesEnded.isEmpty());
    }
    // The task is still alive here, since the time-limit rows never destroy it.
    if (byTimeLimit)
        QCOMPARE(task->cutoff(), TaskBase::Cutoff::TimeLimit);
    const QList<qint64> inner = pidsIn(pidFile);
    for (const qint64 pid : inner) {
        const ProcState state = procState(pid);
        // A zombie has already ended and only waits for its parent to reap it.
        QVERIFY2(!state.exists || state.zombie, qPrintable(QStringLiteral("process %1 still runs").arg(pid)));
        // What came to the service is reaped by it, not left as a zombie.
        if (tracker == QLatin1String("subreaper"))
            QTRY_VERIFY_WITH_TIMEOUT(!procState(pid).exists, 3 * SubreaperUseTracker::ScanIntervalMs);
    }
    // Ending the use touched nothing outside its tree, not even a process with the same parent.
    QCOMPARE(bystander.state(), QProcess::Running);

    // Task first, then the global pointer, then the tracker, so the tracker is never destroyed
    // while it is still installed or used by the task.
    task.reset();
    Platform::setUseProcessTracker(nullptr);
    useTracker.reset();
    if (!cgroup.isEmpty()) {
        // Every use's group has gone with its processes.
        QVERIFY(QDir(cgroup).entryList({QStringLiteral("use-*")}, QDir::Dirs).isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestProcessTreeEnding)
#include "TestProcessTreeEnding.moc"
