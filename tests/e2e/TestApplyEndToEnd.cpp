/*
 * Drives vestrelctl's export and apply against a real service, with a fresh ServiceRig for each
 * test. init starts the service, writes two job files under jobs/ and applies them, so every test
 * begins with the jobs Counted and Other/one. The helpers turn ctl output into what the checks
 * compare: job names from status --json, the number of change-set lines in the log, and apply
 * --json as python3 reads it. CTL_EXIT checks a command's exit code and prints the code and output
 * when it differs. The data-driven test puts one bad document beside a good change and expects
 * neither to be applied.
 */
#include "ServiceRig.h"

#include "ctl/ExitCode.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {

// Bound for python3 and for the wait on the job's first use; each wait gives up after it.
constexpr int WaitMs = 20000;
// The exit code of apply when it changed something, or with --check would change something; a
// clean apply exits with ExitOk instead.
constexpr int Changed = 2;

// A job whose task may run five times; its countdown fires once an hour.
QByteArray counted()
{
    // The file is written as a person would write it, with an XML comment and TRUE in capitals;
    // the test expects applying it to a job the service already holds to change nothing. After one
    // use with NumUsesSet 5, show reports NumUsesLeft 4, while a plain export keeps the -1 written
    // here.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- kept in git -->
<Job Name="Counted">
  <Main><RunTasksInOrder>1</RunTasksInOrder><Enabled>TRUE</Enabled></Main>
  <TriggerList>
    <Trigger Type="Countdown"><Enabled>true</Enabled><UnlimitedUse>false</UnlimitedUse>
      <NumUsesSet>3</NumUsesSet><NumUsesLeft>-1</NumUsesLeft><Days>0</Days><Hours>1</Hours>
      <Minutes>0</Minutes><Seconds>0</Seconds></Trigger>
  </TriggerList>
  <TaskList>
    <Task Type="RunProgram"><Enabled>true</Enabled><UnlimitedUse>false</UnlimitedUse><NumUsesSet>5</NumUsesSet>
      <NumUsesLeft>-1</NumUsesLeft><Path>/bin/true</Path><Args/><WDir/><RetS>0</RetS></Task>
  </TaskList>
</Job>
)";
}

// The name and time go into %1 and %2 unescaped, so a name may hold double quotes (they sit inside
// single-quoted attributes) but no single quote; the name is UTF-8 encoded.
QByteArray scheduled(const QString &name, const QString &time)
{
    return QStringLiteral("<Job Name='%1'><Main><Enabled>true</Enabled></Main><TriggerList>"
                          "<Trigger Type='ScheduleTime'><Enabled>true</Enabled><UnlimitedUse>true</UnlimitedUse>"
                          "<Mode>0</Mode><Time>%2</Time><Day1>true</Day1></Trigger></TriggerList><TaskList>"
                          "<Task Type='RunProgram'><Enabled>true</Enabled><UnlimitedUse>true</UnlimitedUse>"
                          "<Path>/bin/true</Path></Task></TaskList></Job>\n")
        .arg(name, time)
        .toUtf8();
}

QJsonArray jobList(const ServiceRig &rig)
{
    // Output that is not a JSON object gives an empty array, since fromJson yields a null
    // document; order is the service's, and the tests rely on it through at(0).
    return QJsonDocument::fromJson(rig.ctl({"status", "--json"}).out.toUtf8()).object().value("jobs").toArray();
}

QStringList jobNames(const ServiceRig &rig)
{
    QStringList names;
    // Names keep the service's order, so a QCompare of the list checks order as well as
    // membership.
    for (const QJsonValue &job : jobList(rig))
        names << job.toObject().value("name").toString();
    return names;
}

int changeSetLines(const ServiceRig &rig)
{
    // Each applied set writes one such line; a --check run, or an apply that finds nothing to
    // change, writes none.
    return int(rig.ctl({"log"}).out.count(QStringLiteral("Change set by ")));
}

// What a script reads from apply --json, through python3's own json module.
QString readByScript(const QString &json)
{
    // The script prints one line with changed, check and the error count, then one line per job
    // (name, action, whether file is null, whether a diff is present) and one per error; Python
    // prints booleans as True and False.
    QProcess python;
    python.start(
        QStandardPaths::findExecutable(QStringLiteral("python3")),
        {QStringLiteral("-c"), QStringLiteral("import json, sys\n"
                                              "r = json.load(sys.stdin)\n"
                                              "print(r['changed'], r['check'], len(r['errors']))\n"
                                              "for j in r['jobs']:\n"
                                              "    print(j['name'], j['action'], j['file'] is None, 'diff' in j)\n"
                                              "for e in r['errors']:\n"
                                              "    print('error', e['file'], e['job'], e['message'])\n")});
    // An empty path from findExecutable, when python3 is not on PATH, makes start fail; the
    // message then shows up in the failed comparison.
    if (!python.waitForStarted(WaitMs))
        return QStringLiteral("python3 did not start");
    python.write(json.toUtf8());
    // The end of input lets json.load return.
    python.closeWriteChannel();
    python.waitForFinished(WaitMs);
    // stderr is appended so that a Python traceback shows in a failed QCOMPARE.
    return QString::fromUtf8(python.readAllStandardOutput() + python.readAllStandardError());
}

} // namespace

// Evaluates the command once and, on a wrong code, returns from the test with the code and both
// streams; the do/while makes it one statement.
#define CTL_EXIT(expected, command)                                                                                    \
    do {                                                                                                               \
        const ServiceRig::Result result_ = (command);                                                                  \
        QVERIFY2(result_.code == (expected), qPrintable(QStringLiteral("exit %1, not %2: %3%4")                        \
                                                            .arg(result_.code)                                         \
                                                            .arg(expected)                                             \
                                                            .arg(result_.out, result_.err)));                          \
    } while (false)

// Jobs kept as files and made to match on the real service: export and apply each over
// one connection, unchanged jobs left running, and every failure leaving the jobs as
// they were.
class TestApplyEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    // The service starts with no jobs, so the first apply must report Changed; the names come back
    // in the order the files were applied.
    void init()
    {
        m_rig = std::make_unique<ServiceRig>();
        QVERIFY(m_rig->start());
        QVERIFY(QDir().mkpath(m_rig->path("jobs")));
        QVERIFY(m_rig->writeFile("jobs/counted.xml", counted()));
        QVERIFY(m_rig->writeFile("jobs/other.xml", scheduled("Other/one", "22:00:00")));
        CTL_EXIT(Changed, m_rig->ctl({"apply", m_rig->path("jobs")}));
        QCOMPARE(jobNames(*m_rig), QStringList({"Counted", "Other/one"}));
    }
    // Destroying the rig ends the service and removes its temporary folder.
    void cleanup() { m_rig.reset(); }

    void exportedJobsApplyUnchangedAndKeepRunning();
    void editsReplacePruneRemovesAndScriptsReadIt();
    void refusedSetsChangeNothing_data();
    void refusedSetsChangeNothing();

private:
    std::unique_ptr<ServiceRig> m_rig;
};

void TestApplyEndToEnd::exportedJobsApplyUnchangedAndKeepRunning()
{
    ServiceRig &rig = *m_rig;
    const QString exported = rig.path("exported");
    CTL_EXIT(ExitOk, rig.ctl({"export", exported}));
    // Export names each file after its job, with '/' written as '_': Other/one becomes
    // Other_one.xml.
    QCOMPARE(QDir(exported).entryList(QDir::Files, QDir::Name), QStringList({"Counted.xml", "Other_one.xml"}));

    // A use of the job counts its task's uses down and marks its last use.
    CTL_EXIT(ExitOk, rig.ctl({"start", "Counted"}));
    // start returns before the run is over, so show is polled until the use is recorded.
    QTRY_VERIFY_WITH_TIMEOUT(rig.ctl({"show", "Counted"}).out.contains(QStringLiteral("<LastUse>")), WaitMs);
    const QString used = rig.ctl({"show", "Counted"}).out;
    // Five uses set, one taken: 4 left.
    QVERIFY2(used.contains(QStringLiteral("<NumUsesLeft>4</NumUsesLeft>")), qPrintable(used));
    const QJsonObject countdown = jobList(rig).at(0).toObject();
    // An armed countdown has a next run time; it is compared after the applies below.
    QVERIFY(!countdown.value("next_run").toString().isEmpty());

    // Neither the exported files nor the hand-written ones change anything: the job keeps
    // its counters and its countdown runs on.
    const int linesBefore = changeSetLines(rig);
    // ExitOk rather than Changed: nothing differed.
    CTL_EXIT(ExitOk, rig.ctl({"apply", exported}));
    // Both jobs have a file here, so --prune finds nothing to remove.
    CTL_EXIT(ExitOk, rig.ctl({"apply", rig.path("jobs/counted.xml"), rig.path("jobs/other.xml"), "--prune"}));
    QCOMPARE(rig.ctl({"show", "Counted"}).out, used);
    // An unchanged next_run shows that the countdown was not armed afresh.
    QCOMPARE(jobList(rig).at(0).toObject().value("next_run"), countdown.value("next_run"));
    QCOMPARE(changeSetLines(rig), linesBefore);

    // With every field, the counters go along.
    CTL_EXIT(ExitOk, rig.ctl({"export", rig.path("all"), "--all-fields"}));
    // --all-fields writes exactly what show returns, including LastUse and the count of 4.
    QCOMPARE(rig.readFile("all/Counted.xml"), used.toUtf8());
    // A plain export leaves runtime state out and keeps the set count, as the hand-written file
    // does.
    QVERIFY(!rig.readFile("exported/Counted.xml").contains("LastUse"));
    QVERIFY(rig.readFile("exported/Counted.xml").contains("<NumUsesLeft>-1</NumUsesLeft>"));
}

void TestApplyEndToEnd::editsReplacePruneRemovesAndScriptsReadIt()
{
    ServiceRig &rig = *m_rig;
    const QString jobs = rig.path("jobs");
    // The only difference from the service: 22:00:00 becomes 21:30:00.
    QVERIFY(rig.writeFile("jobs/other.xml", scheduled("Other/one", "21:30:00")));

    // --check says what would change and changes nothing.
    const int linesBefore = changeSetLines(rig);
    // --check reports Changed, but the job keeps its old time and no change-set line is written.
    CTL_EXIT(Changed, rig.ctl({"apply", jobs, "--check"}));
    QVERIFY(rig.ctl({"show", "Other/one"}).out.contains(QStringLiteral("22:00:00")));
    QCOMPARE(changeSetLines(rig), linesBefore);

    // The diff is headed by service/<name> against the file's path; the Time line appears once
    // with - and once with +, after the service's own indentation.
    const ServiceRig::Result replaced = rig.ctl({"apply", jobs, "--diff"});
    QCOMPARE(replaced.code, Changed);
    QVERIFY2(replaced.out.contains(QStringLiteral("--- service/Other/one\n+++ %1/other.xml\n").arg(jobs)) &&
                 replaced.out.contains(QStringLiteral("\n-   <Time>22:00:00</Time>\n+   <Time>21:30:00</Time>\n")),
             qPrintable(replaced.out));
    QVERIFY(rig.ctl({"show", "Other/one"}).out.contains(QStringLiteral("21:30:00")));
    // Applied once, the same files now match.
    CTL_EXIT(ExitOk, rig.ctl({"apply", jobs}));

    // One set: a job created, one removed by --prune, one left; one line in the log, naming who.
    QVERIFY(QFile::remove(rig.path("jobs/counted.xml")));
    // A name with a non-ASCII letter and double quotes tests escaping in the JSON and in the log.
    QVERIFY(rig.writeFile("jobs/new.xml", scheduled(QStringLiteral("Neu \u00fc \"quoted\""), "06:00:00")));
    // With --check nothing is applied, so every job still has a diff and the removed one has a
    // null file.
    const ServiceRig::Result checked = rig.ctl({"apply", jobs, "--prune", "--check", "--json", "--diff"});
    QCOMPARE(checked.code, Changed);
    QCOMPARE(readByScript(checked.out), QStringLiteral("True True 0\n"
                                                       "Neu \u00fc \"quoted\" create False True\n"
                                                       "Other/one unchanged False False\n"
                                                       "Counted remove True True\n"));
    QCOMPARE(jobNames(rig), QStringList({"Counted", "Other/one"}));

    // Without --diff the jobs carry no diff key, and check is False.
    const ServiceRig::Result applied = rig.ctl({"apply", jobs, "--prune", "--json"});
    QCOMPARE(applied.code, Changed);
    QCOMPARE(readByScript(applied.out), QStringLiteral("True False 0\n"
                                                       "Neu \u00fc \"quoted\" create False False\n"
                                                       "Other/one unchanged False False\n"
                                                       "Counted remove True False\n"));
    // The created job comes after the one already there.
    QCOMPARE(jobNames(rig), QStringList({"Other/one", QStringLiteral("Neu \u00fc \"quoted\"")}));
    const QStringList sets = rig.ctl({"log"}).out.split(QLatin1Char('\n')).filter(QStringLiteral("Change set by "));
    // Two sets since linesBefore: the apply with --diff and this one; the --check runs and the
    // unchanged applies added none.
    QCOMPARE(sets.size(), linesBefore + 2);
    // One line names the whole set, the removal before the creation, each name between ´ marks.
    QVERIFY2(sets.constLast().endsWith(QStringLiteral("(vestrelctl): \u00b4Counted\u00b4 removed; \u00b4Neu \u00fc "
                                                      "\"quoted\"\u00b4 created")),
             qPrintable(sets.constLast()));
    // The folder and the service now match, --prune included.
    CTL_EXIT(ExitOk, rig.ctl({"apply", jobs, "--prune"}));
}

// Each row gives the text of broken.xml, options added to the command, and a piece of what
// vestrelctl must say.
void TestApplyEndToEnd::refusedSetsChangeNothing_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("said");

    const QByteArray fine = scheduled("Fine", "05:00:00");
    // 25:00:00 is no time of day, so the checks report it with file and line.
    QTest::newRow("a finding of the checks")
        << scheduled("Broken", "25:00:00") << QStringList() << QStringLiteral("broken.xml:1: error: ");
    QTest::newRow("not well-formed") << QByteArray("<Job Name='Broken'><Main>") << QStringList()
                                     << QStringLiteral("broken.xml: not well-formed XML");
    // broken.xml names Counted, which counted.xml already holds.
    QTest::newRow("a name twice") << scheduled("Counted", "07:00:00") << QStringList()
                                  << QStringLiteral("the job 'Counted' is also in");
    // With --json the same refusal names the job in a JSON field.
    QTest::newRow("a name twice, --json")
        << scheduled("Counted", "07:00:00") << QStringList{"--json"} << QStringLiteral("\"job\":\"Counted\"");
    // The document is fine; an unknown option alone must refuse the whole command.
    QTest::newRow("bad arguments") << fine << QStringList{"--force"} << QStringLiteral("knows no option --force");
    Q_UNUSED(fine);
}

void TestApplyEndToEnd::refusedSetsChangeNothing()
{
    QFETCH(QByteArray, document);
    QFETCH(QStringList, options);
    QFETCH(QString, said);
    ServiceRig &rig = *m_rig;
    // Beside the bad document, a change that would go through on its own.
    QVERIFY(rig.writeFile("jobs/other.xml", scheduled("Other/one", "23:00:00")));
    QVERIFY(rig.writeFile("jobs/broken.xml", document));
    const QString before = rig.ctl({"show", "Other/one"}).out;
    const int linesBefore = changeSetLines(rig);

    const ServiceRig::Result result = rig.ctl(QStringList{"apply", rig.path("jobs"), "--prune"} + options);
    // Every row exits with ExitFailed, whatever was wrong.
    QCOMPARE(result.code, int(ExitFailed));
    QVERIFY2((result.out + result.err).contains(said), qPrintable(result.out + result.err));
    // No job created or removed, none changed, no change set logged.
    QCOMPARE(jobNames(rig), QStringList({"Counted", "Other/one"}));
    QCOMPARE(rig.ctl({"show", "Other/one"}).out, before);
    QCOMPARE(changeSetLines(rig), linesBefore);
}

// A QCoreApplication main, with no GUI.
QTEST_GUILESS_MAIN(TestApplyEndToEnd)
#include "TestApplyEndToEnd.moc"
