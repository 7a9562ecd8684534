/*
 * Checks the comparable form of a job document, in which the fields the service writes as a job
 * runs and differences of layout, quoting and order do not count, while every value a person sets
 * does. It also checks the export form made by withoutRunTimeFields, which resets the counted uses
 * and passes the document check. Finally it checks the Apply change set and its answer as they go
 * through ApplyMessages, Request::read and readAnswer. The job helper builds one fixed document
 * with four insertion points, and comparable parses text before reducing it.
 */
#include "protocol/ApplyMessages.h"
#include "protocol/JobDocument.h"
#include "protocol/JobDocumentCheck.h"
#include "protocol/JobRunTimeFields.h"
#include "protocol/MessageType.h"
#include "protocol/Request.h"

#include <QTest>

namespace {

// A job with one limited trigger and one limited task; extra goes into the trigger,
// task into the task, main into Main, and stats after Main.
QString job(const QString &trigger = QString(), const QString &task = QString(), const QString &main = QString(),
            const QString &stats = QString())
{
    // The four parts are filled in one arg call, so text in one part is not searched again for
    // placeholders. The stats part lands between Main and TriggerList, and the trigger allows 3
    // uses while the task allows 5.
    return QStringLiteral("<Job Name='Nightly'><Main><Enabled>true</Enabled>%3</Main>%4<TriggerList>"
                          "<Trigger Type='Countdown'><Enabled>true</Enabled><UnlimitedUse>false</UnlimitedUse>"
                          "<NumUsesSet>3</NumUsesSet><Hours>1</Hours>%1</Trigger></TriggerList><TaskList>"
                          "<Task Type='RunProgram'><Enabled>true</Enabled><UnlimitedUse>false</UnlimitedUse>"
                          "<NumUsesSet>5</NumUsesSet><Path>/bin/true</Path>%2</Task></TaskList></Job>")
        .arg(trigger, task, main, stats);
}

QString comparable(const QString &text)
{
    const std::optional<JobDocument> document = JobDocument::parse(text);
    // A text that does not parse becomes a marker string, which differs from the base job's
    // comparable form.
    return document ? JobRunTimeFields::comparable(*document) : QStringLiteral("(not a job document)");
}

} // namespace

// The job document without the fields the service writes as a job runs: what export
// writes and what apply compares, and the request that carries a set of changes.
class TestJobRunTimeFields : public QObject
{
    Q_OBJECT

private slots:
    void comparison_data();
    void comparison();
    void exportedJobStartsAfresh();
    void changeSetTravelsIntact();
};

void TestJobRunTimeFields::comparison_data()
{
    QTest::addColumn<QString>("other");
    QTest::addColumn<bool>("same");

    // What running the job changes.
    QTest::newRow("last run and result") << job({}, {}, {},
                                                "<Stats><LastRun>2026-03-04T22:00:00</LastRun>"
                                                "<LastResult>1</LastResult></Stats>")
                                         << true;
    // The trigger's last event and its remaining uses count as written while running, so they do
    // not count.
    QTest::newRow("trigger fired, uses counted")
        << job("<LastTriggerEvent>2026-03-04T22:00:00</LastTriggerEvent><NumUsesLeft>2</NumUsesLeft>") << true;
    // The task's last use, exit code, success and remaining uses are likewise not counted.
    QTest::newRow("task used") << job({}, "<LastUse>2026-03-04T22:00:01</LastUse><LastExitCode>3</LastExitCode>"
                                          "<LastUseSuccess>false</LastUseSuccess><NumUsesLeft>4</NumUsesLeft>")
                               << true;
    // How a person may write what the service writes back otherwise.
    QTest::newRow("layout, quotes, order, declaration")
        << QStringLiteral("<?xml version='1.0'?>\n<!-- c -->\n<Job Name=\"Nightly\">\n  <Main>\n    "
                          "<Enabled>true</Enabled>\n  </Main>\n  <TaskList><Task Type=\"RunProgram\"><Path>/bin/true"
                          "</Path><NumUsesSet>5</NumUsesSet><UnlimitedUse>false</UnlimitedUse><Enabled>true</Enabled>"
                          "</Task></TaskList>\n  <TriggerList><Trigger Type=\"Countdown\"><Hours>1</Hours><NumUsesSet>3"
                          "</NumUsesSet><UnlimitedUse>false</UnlimitedUse><Enabled>true</Enabled></Trigger>"
                          "</TriggerList>\n</Job>\n")
        << true;
    QTest::newRow("Main's switches as 1 and TRUE, and what Main does not keep")
        << job({}, {}, "<RunTasksInOrder>false</RunTasksInOrder><Collapsed>true</Collapsed>")
               .replace(QStringLiteral("<Enabled>true</Enabled></Main>"), QStringLiteral("<Enabled> TRUE </Enabled>"
                                                                                         "</Main>"))
        << true;
    // Empty Begin and Expire elements count the same as absent ones.
    QTest::newRow("empty Begin and Expire of a task") << job({}, "<Begin/><Expire></Expire>") << true;
    // OldName is an attribute of the request, not of the job, so it is not counted.
    QTest::newRow("OldName") << job().replace(QStringLiteral("Name='Nightly'"),
                                              QStringLiteral("Name='Nightly' OldName='Old'"))
                             << true;

    // What the person changed.
    QTest::newRow("a trigger's value") << job().replace(QStringLiteral("<Hours>1</Hours>"),
                                                        QStringLiteral("<Hours>2</Hours>"))
                                       << false;
    QTest::newRow("uses set") << job().replace(QStringLiteral("<NumUsesSet>5</NumUsesSet>"),
                                               QStringLiteral("<NumUsesSet>6</NumUsesSet>"))
                              << false;
    QTest::newRow("job disabled") << job().replace(QStringLiteral("<Enabled>true</Enabled></Main>"),
                                                   QStringLiteral("<Enabled>false</Enabled></Main>"))
                                  << false;
    QTest::newRow("task disabled") << job({}, "<Enabled>false</Enabled>") << false;
    QTest::newRow("a program for failures") << job({}, {}, "<OnFailure>/bin/mail</OnFailure>") << false;
    // Unlike the empty Begin above, a Begin that holds a time makes the jobs differ.
    QTest::newRow("a task's Begin") << job({}, "<Begin>2027-01-01T00:00:00</Begin>") << false;
    // A field unknown to these rules is kept and compared, not dropped.
    QTest::newRow("a field the service keeps") << job("<Extra>1</Extra>") << false;
    QTest::newRow("another name") << job().replace(QStringLiteral("'Nightly'"), QStringLiteral("'Nightly2'")) << false;
}

void TestJobRunTimeFields::comparison()
{
    QFETCH(QString, other);
    QFETCH(bool, same);
    // Every row is compared with the unchanged base job.
    QCOMPARE(comparable(other) == comparable(job()), same);
}

void TestJobRunTimeFields::exportedJobStartsAfresh()
{
    // The document is built as after runs: the trigger's and task's uses are used up, and there
    // are last-run values and stats.
    const JobDocument ran = *JobDocument::parse(
        job("<LastTriggerEvent>2026-03-04T22:00:00</LastTriggerEvent><NumUsesLeft>0</NumUsesLeft>",
            "<LastUse>2026-03-04T22:00:01</LastUse><LastExitCode>3</LastExitCode><LastUseSuccess>false</LastUseSuccess>"
            "<NumUsesLeft>0</NumUsesLeft>",
            {}, "<Stats><LastRun>2026-03-04T22:00:00</LastRun><LastResult>1</LastResult></Stats>"));
    const QString text = JobRunTimeFields::withoutRunTimeFields(ran).toXml();
    // The run-time field names and the stored time values must all be gone from the exported text.
    for (const char *gone : {"LastTriggerEvent", "LastUse", "LastExitCode", "LastUseSuccess", "2026", "LastResult"})
        QVERIFY2(!text.contains(QLatin1String(gone)), gone);
    // Remaining uses are reset to -1 in both the trigger and the task instead of the 0 they had
    // reached.
    QCOMPARE(text.count(QStringLiteral("<NumUsesLeft>-1</NumUsesLeft>")), 2);
    // The export still compares equal to the job that never ran.
    QCOMPARE(comparable(text), comparable(job()));

    // Created elsewhere, it is a job whose trigger and task have all their uses.
    JobDocumentCheck::Options options;
    // The program check is stubbed to succeed, so the result does not depend on the test machine's
    // files.
    options.programExists = [](const QString &) { return true; };
    const JobDocumentCheck::Report report = JobDocumentCheck::check(text, options);
    QCOMPARE(report.errors(), 0);
    QCOMPARE(report.warnings(), 0);
}

void TestJobRunTimeFields::changeSetTravelsIntact()
{
    // The name holds every XML special character, characters beyond ASCII and one character
    // outside the Basic Multilingual Plane, to check escaping and surrogate pairs on the way
    // through.
    const QString awkward = QStringLiteral("say \"hi\" <now> & 'then' \u00fc\U0001F4BE");
    JobDocument created = *JobDocument::parse(job());
    created.name = awkward;
    // The Args are escaped in the source text, so the parsed value holds a literal apostrophe,
    // ampersand and double quotes.
    JobDocument replaced = *JobDocument::parse(job({}, "<Args>-c 'exit 1' &amp; \"x\"</Args>"));
    ApplyMessages::Change change;
    change.creates = {created};
    change.replaces = {replaced};
    // An empty name among the removals must survive as an empty entry, not vanish.
    change.removes = {awkward + QStringLiteral(" old"), QString()};

    const std::optional<Request> request = Request::read(ApplyMessages::request(change));
    QVERIFY(request);
    QCOMPARE(request->type, QString(MessageType::Apply));
    QCOMPARE(request->apply.creates.size(), 1);
    QCOMPARE(request->apply.replaces.size(), 1);
    QCOMPARE(request->apply.removes, change.removes);
    // The request carries job text, so both sides are parsed and written again before comparing.
    QCOMPARE(JobDocument::parse(request->apply.creates.constFirst())->toXml(), created.toXml());
    QCOMPARE(JobDocument::parse(request->apply.replaces.constFirst())->toXml(), replaced.toXml());

    // What the service reads of parts it does not know, or of parts without a job.
    const std::optional<Request> odd = Request::read(QStringLiteral(
        "<Request Type='Apply'><Later/><Create/><Replace><NoJob/></Replace><Create><Job Name='a'/><Job Name='b'/>"
        "</Create></Request>"));
    QVERIFY(odd);
    QCOMPARE(odd->apply.creates.size(), 2);
    QVERIFY(odd->apply.creates.at(0).isEmpty());
    QCOMPARE(JobDocument::parse(odd->apply.creates.at(1))->name, QStringLiteral("a"));
    QCOMPARE(odd->apply.replaces, QStringList({QString()}));

    ApplyMessages::Answer answer;
    // The second error has no job and a newline in its message, and both must come back unchanged.
    answer.errors = {{awkward, QStringLiteral("no job is named \u00b4%1\u00b4").arg(awkward)}, {QString(), "x\ny"}};
    const std::optional<ApplyMessages::Answer> read = ApplyMessages::readAnswer(ApplyMessages::answer(answer));
    QVERIFY(read);
    // An answer that carries errors reads as not applied.
    QVERIFY(!read->applied);
    QCOMPARE(read->errors.size(), 2);
    QCOMPARE(read->errors.at(0).job, awkward);
    QCOMPARE(read->errors.at(0).message, answer.errors.at(0).message);
    QCOMPARE(read->errors.at(1).message, QStringLiteral("x\ny"));
    answer.applied = true;
    answer.errors.clear();
    QVERIFY(ApplyMessages::readAnswer(ApplyMessages::answer(answer))->applied);
    // A response of another type is not read as an Apply answer, even with Applied='1'.
    QVERIFY(!ApplyMessages::readAnswer(QStringLiteral("<Response Type='Edit' Applied='1'/>")));
}

QTEST_GUILESS_MAIN(TestJobRunTimeFields)
#include "TestJobRunTimeFields.moc"
