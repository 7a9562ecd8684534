/*
 * Tests TaskAllround, one task class serving six kinds chosen by type key, against fakes installed
 * through Platform. FakePower records power requests, FakeWakeTimer logs into a WakeLog that
 * outlives the timers, and FakeProcessTable lists processes and records termination attempts. init
 * resets and installs the fakes before each test, and cleanup uninstalls them. runOnce starts one
 * use and checks that finished came once with a code matching the task's own record; the rows then
 * check exit codes, power calls, wake times and which pids were asked to end.
 */
#include "platform/Platform.h"
#include "platform/PowerControl.h"
#include "platform/ProcessTable.h"
#include "platform/WakeTimer.h"
#include "tasks/TaskAllround.h"
#include "tasks/TaskFactory.h"

#include "FakeClock.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

namespace {

class FakePower : public PowerControl
{
public:
    // Records each request as text such as 'poweroff 30' and answers with accept.
    bool scheduleShutdown(bool reboot, qint64 delaySeconds) override
    {
        calls << QStringLiteral("%1 %2")
                     .arg(reboot ? QStringLiteral("reboot") : QStringLiteral("poweroff"))
                     .arg(delaySeconds);
        return accept;
    }
    bool suspend() override
    {
        calls << QStringLiteral("suspend");
        return accept;
    }
    bool hibernate() override
    {
        calls << QStringLiteral("hibernate");
        return accept;
    }

    QStringList calls;
    bool accept = true;
};

// What the fake wake timers did, kept apart from the timers so it outlives them.
struct WakeLog
{
    int created = 0;
    // alive rises in each timer's constructor and falls in its destructor, so it counts the timers
    // tasks still hold.
    int alive = 0;
    QList<QDateTime> armed;
    bool accept = true;
    // createFails makes the factory return null instead of a timer.
    bool createFails = false;
};

class FakeWakeTimer : public WakeTimer
{
public:
    explicit FakeWakeTimer(WakeLog &log) : m_log(log) { ++m_log.alive; }
    ~FakeWakeTimer() override { --m_log.alive; }
    bool armAt(const QDateTime &when) override
    {
        m_log.armed << when;
        return m_log.accept;
    }

private:
    // Held by reference, so the log must outlive every timer; it does as a member of the test
    // object.
    WakeLog &m_log;
};

class FakeProcessTable : public ProcessTable
{
public:
    QList<ProcessEntry> processes() const override { return m_processes; }
    // Every attempt is recorded, refused ones too; an accepted pid leaves the list, so a later
    // scan no longer sees it.
    bool terminate(qint64 pid) override
    {
        attempts << pid;
        if (refused.contains(pid))
            return false;
        m_processes.removeIf([pid](const ProcessEntry &entry) { return entry.pid == pid; });
        return true;
    }

    void add(qint64 pid, const QString &name) { m_processes.append({pid, name}); }

    QList<qint64> attempts;
    QList<qint64> refused;

private:
    QList<ProcessEntry> m_processes;
};

// Task fields always include Enabled true; an empty key adds nothing more, which rows use for a
// missing field.
AttributeMap fields(const QString &key, const QString &value)
{
    AttributeMap map{{QStringLiteral("Enabled"), QStringLiteral("true")}};
    if (!key.isEmpty())
        map.insert(key, value);
    return map;
}

} // namespace

class TestTaskAllround : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void factoryMakesTheSixKinds();
    void powerKinds_data();
    void powerKinds();
    void nothingInstalledFails_data();
    void nothingInstalledFails();
    void wakeUpDueTime_data();
    void wakeUpDueTime();
    void wakeUpKeepsTheWallClockTimeAcrossDaylightSaving();
    void oneWakeTimerPerTaskReArmed();
    void wakeTimerRefusedIsRetriedNextUse();
    void endProcess_data();
    void endProcess();
    void endProcessNeverAsksToEndItselfOrInit();

private:
    // Runs one use and checks that it was reported exactly once and recorded as reported.
    int runOnce(TaskAllround &task);

    FakePower m_power;
    WakeLog m_wake;
    FakeProcessTable m_table;
};

void TestTaskAllround::init()
{
    // Assigning fresh values keeps the members' addresses, so the pointers handed to Platform stay
    // valid from test to test.
    m_power = FakePower();
    m_wake = WakeLog();
    m_table = FakeProcessTable();
    Platform::setPower(&m_power);
    Platform::setProcessTable(&m_table);
    // The factory captures this and reaches whatever WakeLog m_wake holds at call time.
    Platform::setWakeTimerFactory([this]() -> std::unique_ptr<WakeTimer> {
        if (m_wake.createFails)
            return nullptr;
        ++m_wake.created;
        return std::make_unique<FakeWakeTimer>(m_wake);
    });
}

void TestTaskAllround::cleanup()
{
    Platform::setPower(nullptr);
    Platform::setProcessTable(nullptr);
    Platform::setWakeTimerFactory(nullptr);
}

int TestTaskAllround::runOnce(TaskAllround &task)
{
    QSignalSpy spy(&task, &TaskBase::finished);
    // The spy is read right after start returns, so the use has to finish inside the call.
    task.start(true);
    if (spy.size() != 1) {
        qWarning() << "finished emitted" << spy.size() << "times";
        // -100 and -101 differ from every exit code a row expects, so a failed comparison shows
        // which check went wrong.
        return -100;
    }
    const int code = spy.at(0).at(0).toInt();
    // The record must match the signal: the same code, success only for 0, and lastUse equal to
    // the installed clock's now.
    if (task.lastExitCode() != code || task.lastUseSuccess() != (code == 0) ||
        task.lastUse() != Clock::current().now()) {
        qWarning() << "record of the use disagrees with the reported code" << code;
        return -101;
    }
    return code;
}

void TestTaskAllround::factoryMakesTheSixKinds()
{
    const QStringList kinds{"EndProcess", "Shutdown", "Standby", "Hibernate", "Restart", "WakeUp"};
    // The whole list is compared, so the order counts: RunProgram first, then the six kinds.
    QCOMPARE(TaskFactory::factory().keys(), QStringList{"RunProgram"} + kinds);
    for (const QString &kind : kinds) {
        const std::unique_ptr<TaskBase> task = TaskFactory::create(kind);
        QVERIFY(qobject_cast<TaskAllround *>(task.get()));
        QCOMPARE(task->typeKey(), kind);
    }
    // Keys match with letter case, so a lowercase key makes no task.
    QVERIFY(!TaskFactory::create(QStringLiteral("shutdown")));
}

void TestTaskAllround::powerKinds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("delay"); // null: no Delay field
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("exitCode");

    const QString none;
    QTest::newRow("shutdown 30 s") << "Shutdown"
                                   << "30" << true << QStringList{"poweroff 30"} << 0;
    QTest::newRow("shutdown without Delay") << "Shutdown" << none << true << QStringList{"poweroff 0"} << 0;
    QTest::newRow("restart 0 s") << "Restart"
                                 << "0" << true << QStringList{"reboot 0"} << 0;
    QTest::newRow("restart an hour") << "Restart"
                                     << "3600" << true << QStringList{"reboot 3600"} << 0;
    QTest::newRow("negative delay is now") << "Shutdown"
                                           << "-5" << true << QStringList{"poweroff 0"} << 0;
    // The smallest 32-bit int is clamped to 0 like any other negative delay.
    QTest::newRow("most negative delay") << "Restart"
                                         << "-2147483648" << true << QStringList{"reboot 0"} << 0;
    // A Delay that is no number counts as 0.
    QTest::newRow("delay no number") << "Shutdown"
                                     << "soon" << true << QStringList{"poweroff 0"} << 0;
    // A refused request still reaches the power control once and gives exit code 1.
    QTest::newRow("shutdown refused") << "Shutdown"
                                      << "10" << false << QStringList{"poweroff 10"} << 1;
    QTest::newRow("standby") << "Standby" << none << true << QStringList{"suspend"} << 0;
    QTest::newRow("standby refused") << "Standby" << none << false << QStringList{"suspend"} << 1;
    QTest::newRow("hibernate") << "Hibernate" << none << true << QStringList{"hibernate"} << 0;
    QTest::newRow("hibernate refused") << "Hibernate" << none << false << QStringList{"hibernate"} << 1;
    // Reboot is no kind of its own: the use does nothing and still succeeds.
    QTest::newRow("unknown kind does nothing") << "Reboot"
                                               << "5" << true << QStringList{} << 0;
}

void TestTaskAllround::powerKinds()
{
    QFETCH(QString, kind);
    QFETCH(QString, delay);
    QFETCH(bool, accept);
    QFETCH(QStringList, calls);
    QFETCH(int, exitCode);

    FakeClock clock;
    m_power.accept = accept;
    TaskAllround task;
    task.setTypeKey(kind);
    // A null delay stands for a row without a Delay field, so fields gets an empty key.
    task.setAttributes(fields(delay.isNull() ? QString() : QStringLiteral("Delay"), delay));
    QCOMPARE(runOnce(task), exitCode);
    QCOMPARE(m_power.calls, calls);
}

void TestTaskAllround::nothingInstalledFails_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::newRow("Shutdown") << "Shutdown"
                              << "Delay"
                              << "30";
    QTest::newRow("Restart") << "Restart"
                             << "Delay"
                             << "0";
    QTest::newRow("Standby") << "Standby"
                             << ""
                             << "";
    QTest::newRow("Hibernate") << "Hibernate"
                               << ""
                               << "";
    QTest::newRow("WakeUp") << "WakeUp"
                            << "WakeUpTime"
                            << "13:00:00";
    QTest::newRow("EndProcess") << "EndProcess"
                                << "ProcessName"
                                << "a.exe";
}

void TestTaskAllround::nothingInstalledFails()
{
    QFETCH(QString, kind);
    QFETCH(QString, field);
    QFETCH(QString, value);

    // cleanup uninstalls power, process table and wake timer factory, so every kind has nothing to
    // act through and must fail with 1.
    cleanup();
    FakeClock clock;
    TaskAllround task;
    task.setTypeKey(kind);
    task.setAttributes(fields(field, value));
    QCOMPARE(runOnce(task), 1);
    QVERIFY(!task.lastUseSuccess());
}

void TestTaskAllround::wakeUpDueTime_data()
{
    QTest::addColumn<QTime>("now");
    QTest::addColumn<QString>("wakeUpTime");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<qint64>("dueInSeconds"); // -1: nothing armed
    QTest::addColumn<int>("exitCode");

    QTest::newRow("an hour later today") << QTime(12, 0) << "13:00:00" << true << qint64(3600) << 0;
    // 11:00 is already past at noon, so the alarm goes to tomorrow: 23 h = 82800 s.
    QTest::newRow("an hour earlier is tomorrow") << QTime(12, 0) << "11:00:00" << true << qint64(82800) << 0;
    // The same second still counts as today: 0 s, not a full day.
    QTest::newRow("this very second") << QTime(12, 0) << "12:00:00" << true << qint64(0) << 0;
    // One second past gives a day minus one second, 86399 s.
    QTest::newRow("one second ago") << QTime(12, 0) << "11:59:59" << true << qint64(86399) << 0;
    // '00:15' without seconds is accepted; from 23:30 it lies 45 min = 2700 s ahead, across
    // midnight.
    QTest::newRow("short form") << QTime(23, 30) << "00:15" << true << qint64(2700) << 0;
    // The timer was armed but refused, so armed holds one entry while the exit code is 1.
    QTest::newRow("armed but refused") << QTime(12, 0) << "13:00:00" << false << qint64(3600) << 1;
    QTest::newRow("no time given") << QTime(12, 0) << "" << true << qint64(-1) << 1;
    // A time that cannot be parsed arms nothing and fails.
    QTest::newRow("time no time") << QTime(12, 0) << "25:61" << true << qint64(-1) << 1;
}

void TestTaskAllround::wakeUpDueTime()
{
    QFETCH(QTime, now);
    QFETCH(QString, wakeUpTime);
    QFETCH(bool, accept);
    QFETCH(qint64, dueInSeconds);
    QFETCH(int, exitCode);

    FakeClock clock(QDateTime(QDate(2024, 6, 12), now));
    m_wake.accept = accept;
    TaskAllround task;
    task.setTypeKey(QStringLiteral("WakeUp"));
    task.setAttributes(fields(QStringLiteral("WakeUpTime"), wakeUpTime));
    QCOMPARE(runOnce(task), exitCode);
    if (dueInSeconds < 0) {
        QVERIFY(m_wake.armed.isEmpty());
    } else {
        QCOMPARE(m_wake.armed.size(), 1);
        // The fake clock does not move during the use, so secsTo gives exact seconds.
        QCOMPARE(clock.now().secsTo(m_wake.armed.first()), dueInSeconds);
    }
}

void TestTaskAllround::wakeUpKeepsTheWallClockTimeAcrossDaylightSaving()
{
    // Europe/Berlin moves to summer time in the night to 31 March 2024: 06:00 next morning
    // is six hours of real time away, not seven.
    FakeClock clock(QDateTime(QDate(2024, 3, 30), QTime(23, 0)));
    TaskAllround task;
    task.setTypeKey(QStringLiteral("WakeUp"));
    task.setAttributes(fields(QStringLiteral("WakeUpTime"), QStringLiteral("06:00:00")));
    QCOMPARE(runOnce(task), 0);
    QCOMPARE(m_wake.armed.size(), 1);
    QCOMPARE(m_wake.armed.first(), QDateTime(QDate(2024, 3, 31), QTime(6, 0)));
    QCOMPARE(clock.now().secsTo(m_wake.armed.first()), qint64(6 * 3600));

    // 02:30 does not exist that night: the alarm still comes, right after the jump.
    task.setAttributes(fields(QStringLiteral("WakeUpTime"), QStringLiteral("02:30:00")));
    QCOMPARE(runOnce(task), 0);
    QCOMPARE(m_wake.armed.size(), 2);
    QVERIFY(m_wake.armed.last().isValid());
    const qint64 dueIn = clock.now().secsTo(m_wake.armed.last());
    // Three hours of real time reach 03:00 summer time; up to half an hour more allows for how the
    // missing 02:30 is mapped.
    QVERIFY2(dueIn >= 3 * 3600 && dueIn <= 3 * 3600 + 1800, qPrintable(QString::number(dueIn)));
}

void TestTaskAllround::oneWakeTimerPerTaskReArmed()
{
    FakeClock clock(QDateTime(QDate(2024, 6, 12), QTime(8, 0)));
    {
        TaskAllround first;
        first.setTypeKey(QStringLiteral("WakeUp"));
        first.setAttributes(fields(QStringLiteral("WakeUpTime"), QStringLiteral("09:00:00")));
        QCOMPARE(runOnce(first), 0);
        // Two hours later it is 10:00, past 09:00, so the next uses aim at tomorrow's 09:00.
        clock.advance(2 * 3600 * 1000);
        QCOMPARE(runOnce(first), 0);
        QCOMPARE(runOnce(first), 0);
        // Three uses, one timer: the task keeps its timer and re-arms it each time.
        QCOMPARE(m_wake.created, 1);
        QCOMPARE(m_wake.alive, 1);
        QCOMPARE(m_wake.armed, (QList<QDateTime>{QDateTime(QDate(2024, 6, 12), QTime(9, 0)),
                                                 QDateTime(QDate(2024, 6, 13), QTime(9, 0)),
                                                 QDateTime(QDate(2024, 6, 13), QTime(9, 0))}));

        TaskAllround second;
        second.setTypeKey(QStringLiteral("WakeUp"));
        second.setAttributes(fields(QStringLiteral("WakeUpTime"), QStringLiteral("10:00:00")));
        QCOMPARE(runOnce(second), 0);
        // A second task gets a timer of its own.
        QCOMPARE(m_wake.created, 2);
        QCOMPARE(m_wake.alive, 2);
    }
    // The alarms go with their tasks.
    QCOMPARE(m_wake.alive, 0);
}

void TestTaskAllround::wakeTimerRefusedIsRetriedNextUse()
{
    FakeClock clock;
    TaskAllround task;
    task.setTypeKey(QStringLiteral("WakeUp"));
    task.setAttributes(fields(QStringLiteral("WakeUpTime"), QStringLiteral("18:00")));
    m_wake.createFails = true;
    // A failed timer creation fails the use with 1 but leaves the task able to try again.
    QCOMPARE(runOnce(task), 1);
    m_wake.createFails = false;
    QCOMPARE(runOnce(task), 0);
    // created counts only successful creations, so 1 means the second use made the timer.
    QCOMPARE(m_wake.created, 1);
    QCOMPARE(m_wake.armed.size(), 1);
}

void TestTaskAllround::endProcess_data()
{
    QTest::addColumn<QString>("processName");
    QTest::addColumn<QList<qint64>>("refused");
    QTest::addColumn<QList<qint64>>("attempts");
    QTest::addColumn<int>("exitCode");

    using Pids = QList<qint64>;
    // Names are handled in turn, each one's matches in list order: a.exe gives 10, 12, 17, then
    // b.exe gives 11.
    QTest::newRow("two names, each on its own") << "a.exe/b.exe" << Pids{} << Pids{10, 12, 17, 11} << 0;
    // Neither name is found inside the other: ab.exe ends only 15, and b.exe only 11.
    QTest::newRow("second name shorter than first") << "ab.exe/b.exe" << Pids{} << Pids{15, 11} << 0;
    // Empty parts between slashes are skipped rather than matching anything.
    QTest::newRow("empty parts skipped") << "/a.exe//" << Pids{} << Pids{10, 12, 17} << 0;
    QTest::newRow("no running process of the name") << "zzz.exe" << Pids{} << Pids{} << 0;
    QTest::newRow("empty field") << "" << Pids{} << Pids{} << 0;
    // 'NOTEPAD.EXE' does not end pid 14, which is named 'notepad.exe'.
    QTest::newRow("letter case counts") << "NOTEPAD.EXE" << Pids{} << Pids{} << 0;
    // 'a', 'exe' and '.exe' are pieces of names but no whole name, so nothing is ended.
    QTest::newRow("whole names only") << "a/exe/.exe" << Pids{} << Pids{} << 0;
    // Refusing 12 does not stop 17 from being tried; the use then reports 1.
    QTest::newRow("one of three refused") << "a.exe" << Pids{12} << Pids{10, 12, 17} << 1;
    QTest::newRow("refusal in first name, second still ended")
        << "b.exe/a.exe" << Pids{11} << Pids{11, 10, 12, 17} << 1;
}

void TestTaskAllround::endProcess()
{
    QFETCH(QString, processName);
    QFETCH(QList<qint64>, refused);
    QFETCH(QList<qint64>, attempts);
    QFETCH(int, exitCode);

    FakeClock clock;
    // Three a.exe and one b.exe, plus near misses for the case and substring rows.
    m_table.add(10, QStringLiteral("a.exe"));
    m_table.add(11, QStringLiteral("b.exe"));
    m_table.add(12, QStringLiteral("a.exe"));
    m_table.add(13, QStringLiteral("A.EXE"));
    m_table.add(14, QStringLiteral("notepad.exe"));
    m_table.add(15, QStringLiteral("ab.exe"));
    m_table.add(17, QStringLiteral("a.exe"));
    m_table.refused = refused;

    TaskAllround task;
    task.setTypeKey(QStringLiteral("EndProcess"));
    task.setAttributes(fields(QStringLiteral("ProcessName"), processName));
    QCOMPARE(runOnce(task), exitCode);
    QCOMPARE(m_table.attempts, attempts);
}

void TestTaskAllround::endProcessNeverAsksToEndItselfOrInit()
{
    FakeClock clock;
    m_table.add(1, QStringLiteral("init"));
    // The test's own pid stands for the service itself; neither it nor pid 1 may ever be asked to
    // end.
    m_table.add(QCoreApplication::applicationPid(), QStringLiteral("VSLProSvc"));
    m_table.add(QCoreApplication::applicationPid() + 1, QStringLiteral("VSLProSvc"));
    TaskAllround task;
    task.setTypeKey(QStringLiteral("EndProcess"));
    task.setAttributes(fields(QStringLiteral("ProcessName"), QStringLiteral("init/VSLProSvc")));
    // The other process of the same name is still ended; the use failed all the same.
    QCOMPARE(runOnce(task), 1);
    // Only the other process of that name, one pid above, was attempted.
    QCOMPARE(m_table.attempts, QList<qint64>{QCoreApplication::applicationPid() + 1});
}

QTEST_GUILESS_MAIN(TestTaskAllround)
#include "TestTaskAllround.moc"
