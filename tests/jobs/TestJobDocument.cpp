/*
 * Tests how job XML is read into a JobServer and written back. The cases cover which documents are
 * rejected, how unknown kinds, foreign elements and odd values are dropped or tolerated, how
 * fields are sorted and made canonical on writing, and that a round trip is byte-stable. Most
 * tests load text built with the JobXml helpers and check the getters. They then parse the toXml
 * output with childNames and childText, which walk a path of element names and take the first
 * match at each level. The test kinds are registered once, and a fake clock fixes the time stamped
 * into written use records.
 */
#include "base/EventLog.h"
#include "jobs/JobServer.h"
#include "protocol/JobDocument.h"
#include "tasks/TaskBase.h"
#include "triggers/TriggerBase.h"

#include "FakeClock.h"
#include "JobXml.h"
#include "ManualTrigger.h"
#include "SyncTask.h"

#include <QFile>
#include <QTest>
#include <QXmlStreamReader>

// Reading and writing job documents: what is taken, what is kept, what is dropped.
class TestJobDocument : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Each test starts with an empty event log.
    void init() { EventLog::instance().reset(); }
    void read_data();
    void read();
    void rejected_data();
    void rejected();
    void booleanForms_data();
    void booleanForms();
    void unknownKindsAreDropped();
    void fieldsAreWrittenInOrdinalOrder();
    void taskWindowFieldsGoWhenEmptyTriggerStartStays();
    void neverUsedTaskIsWrittenAsRead();
    void roundTripKeepsTheJob();
    void failureFieldsAreKeptAsWritten_data();
    void failureFieldsAreKeptAsWritten();
    void nightlyGolden_data();
    void nightlyGolden();
    void textIsEscapedAndReadsBack();
    void hostileValuesLoad();
    void tenThousandTriggers();
    void entityExpansionIsBounded();

private:
    static QString readData(const QString &fileName);
    // Element names below the element at path (e.g. {"TriggerList", "Trigger"}), first match at each level.
    static QStringList childNames(const QString &xml, const QStringList &path);
    static QString childText(const QString &xml, const QStringList &path, const QString &name, bool *present = nullptr);

    // Kept for the whole run, so the LastUse written after a use is the fake clock's fixed time.
    std::unique_ptr<FakeClock> m_clock;
};

void TestJobDocument::initTestCase()
{
    // Without these kinds the factories would drop every TestManual trigger and TestSync task in
    // the documents below.
    ManualTrigger::registerKind();
    SyncTask::registerKind();
    m_clock = std::make_unique<FakeClock>(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
}

QString TestJobDocument::readData(const QString &fileName)
{
    QFile file(QStringLiteral(VSL_JOBS_TEST_DATA "/") + fileName);
    // A file that cannot be opened gives an empty string, which nightlyGolden rejects.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QStringList TestJobDocument::childNames(const QString &xml, const QStringList &path)
{
    QXmlStreamReader reader(xml);
    // Entering the root first means the path steps are matched among the root's children, not
    // against the root itself.
    if (!reader.readNextStartElement())
        return {};
    for (const QString &step : path) {
        bool found = false;
        // Siblings that do not match are skipped whole; the first match becomes the new parent.
        // For example, {TriggerList, Trigger} enters the first Trigger of the first TriggerList.
        while (reader.readNextStartElement()) {
            if (reader.name() == step) {
                found = true;
                break;
            }
            reader.skipCurrentElement();
        }
        if (!found)
            return {};
    }
    QStringList names;
    // The children of the reached element are listed in document order; an empty path lists the
    // root's children.
    while (reader.readNextStartElement()) {
        names << reader.name().toString();
        reader.skipCurrentElement();
    }
    return names;
}

QString TestJobDocument::childText(const QString &xml, const QStringList &path, const QString &name, bool *present)
{
    QXmlStreamReader reader(xml);
    // present is cleared first, so it stays false on every early return.
    if (present)
        *present = false;
    if (!reader.readNextStartElement())
        return {};
    // The wanted field is added as the last step, so the walk stops positioned on it.
    for (const QString &step : path + QStringList{name}) {
        bool found = false;
        while (reader.readNextStartElement()) {
            if (reader.name() == step) {
                found = true;
                break;
            }
            reader.skipCurrentElement();
        }
        if (!found)
            return {};
    }
    if (present)
        *present = true;
    // An empty element gives an empty string with present set, which tells an empty field apart
    // from an absent one.
    return reader.readElementText();
}

void TestJobDocument::read_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("inOrder");
    QTest::addColumn<QDateTime>("lastRun");
    QTest::addColumn<int>("triggers");
    QTest::addColumn<int>("tasks");

    const QString manual = JobXml::manualTrigger();
    const QString sync = JobXml::syncTask(QStringLiteral("a"), true);

    // A root with no children is valid: both switches read false, LastRun is null and both lists
    // are empty.
    QTest::newRow("bare Job") << "<Job Name='Bare'/>"
                              << "Bare" << false << false << QDateTime() << 0 << 0;
    // Without a Name attribute the fixed default name is used, while an empty attribute stays
    // empty.
    QTest::newRow("no Name") << "<Job><Main><Enabled>true</Enabled></Main></Job>"
                             << "Unknown Job Name" << true << false << QDateTime() << 0 << 0;
    QTest::newRow("empty Name stays empty") << "<Job Name=''/>"
                                            << "" << false << false << QDateTime() << 0 << 0;
    QTest::newRow("declaration, comments, indentation")
        << "<?xml version='1.0' encoding='UTF-8'?>\n<!-- saved -->\n<Job Name='Decl'>\n <Main>\n  "
           "<Enabled>true</Enabled>\n"
           "  <RunTasksInOrder>true</RunTasksInOrder>\n </Main>\n <Stats>\n  <LastRun>2024-03-04T22:00:00</LastRun>\n"
           " </Stats>\n</Job>\n"
        << "Decl" << true << true << QDateTime(QDate(2024, 3, 4), QTime(22, 0)) << 0 << 0;
    // Repeated fields are read in order, so the last Enabled, false, wins.
    QTest::newRow("later Main field replaces earlier")
        << "<Job Name='J'><Main><Enabled>true</Enabled><Enabled>false</Enabled></Main></Job>"
        << "J" << false << false << QDateTime() << 0 << 0;
    // An unreadable LastRun gives a null QDateTime instead of rejecting the document.
    QTest::newRow("unreadable LastRun") << "<Job Name='J'><Stats><LastRun>yesterday</LastRun></Stats></Job>"
                                        << "J" << false << false << QDateTime() << 0 << 0;
    // Top-level order does not matter; two triggers and one task are counted wherever the lists
    // stand.
    QTest::newRow("elements in any order") << "<Job Name='J'><TaskList>" + sync + "</TaskList><TriggerList>" + manual +
                                                  manual + "</TriggerList><Main><Enabled>1</Enabled></Main></Job>"
                                           << "J" << true << false << QDateTime() << 2 << 1;
    // Each list takes only its own item name, so Note, a Task inside TriggerList and a Trigger
    // inside TaskList are all skipped.
    QTest::newRow("foreign children of the lists skipped")
        << "<Job Name='J'><TriggerList><Note/>" + manual +
               "<Task Type='TestSync'/></TriggerList><TaskList><Trigger Type='TestManual'/>" + sync +
               "</TaskList></Job>"
        << "J" << false << false << QDateTime() << 1 << 1;
    // Lists are taken only as direct children of Job; the one nested in Extra is ignored.
    QTest::newRow("unknown top-level elements skipped")
        << "<Job Name='J'><Extra><TriggerList>" + manual + "</TriggerList></Extra></Job>"
        << "J" << false << false << QDateTime() << 0 << 0;
    QTest::newRow("namespace-like prefixes") << "<Job Name='J'><x:Note>1</x:Note></Job>"
                                             << "J" << false << false << QDateTime() << 0 << 0;
}

void TestJobDocument::read()
{
    QFETCH(QString, document);
    JobServer job;
    // Every row must be accepted; QTEST then compares each getter with the row's column of that
    // name.
    QVERIFY(job.fromXml(document));
    QTEST(job.name(), "name");
    QTEST(job.isEnabled(), "enabled");
    QTEST(job.runTasksInOrder(), "inOrder");
    QTEST(job.lastRun(), "lastRun");
    QTEST(job.triggerCount(), "triggers");
    QTEST(job.taskCount(), "tasks");
    // A freshly read job has no finished uses.
    QCOMPARE(job.finishedCount(), 0);
}

void TestJobDocument::rejected_data()
{
    QTest::addColumn<QString>("document");
    // Every row is either malformed XML or not a single Job root; the root name is case-sensitive,
    // and text after the root also fails.
    QTest::newRow("empty") << "";
    QTest::newRow("blank") << "  \n";
    QTest::newRow("plain text") << "Nightly";
    QTest::newRow("unclosed") << "<Job Name='J'><Main>";
    QTest::newRow("mismatched") << "<Job Name='J'></Jobs>";
    QTest::newRow("other root") << "<Jobs><Job Name='J'/></Jobs>";
    QTest::newRow("lower-case root") << "<job Name='J'/>";
    QTest::newRow("two roots") << "<Job Name='J'/><Job Name='K'/>";
    QTest::newRow("garbage after root") << "<Job Name='J'/>trailing";
    QTest::newRow("bad entity") << "<Job Name='J&bogus;'/>";
    QTest::newRow("bad character reference") << "<Job Name='J'><Main><Enabled>&#0;</Enabled></Main></Job>";
    QTest::newRow("unquoted attribute") << "<Job Name=J/>";
}

void TestJobDocument::rejected()
{
    QFETCH(QString, document);
    JobServer job;
    // The job first holds a valid document, so the failed read can be shown to leave it unchanged.
    QVERIFY(job.fromXml(JobXml::job(QStringLiteral("Kept"), true, true, {JobXml::manualTrigger()},
                                    {JobXml::syncTask(QStringLiteral("a"), true)})));
    // The document parser and the job's reader must reject the same inputs.
    QVERIFY(!JobDocument::parse(document));
    QVERIFY(!job.fromXml(document));
    // Nothing of a rejected document is used.
    QCOMPARE(job.name(), QStringLiteral("Kept"));
    QVERIFY(job.isEnabled());
    QCOMPARE(job.triggerCount(), 1);
    QCOMPARE(job.taskCount(), 1);
}

void TestJobDocument::booleanForms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("value");
    // False in any letter case, 0 and empty read as false; the other rows, even yes and 00, read
    // as true.
    QTest::newRow("FALSE") << "FALSE" << false;
    QTest::newRow("False") << "False" << false;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("yes") << "yes" << true;
    QTest::newRow("1") << "1" << true;
    QTest::newRow("TRUE") << "TRUE" << true;
    QTest::newRow("00") << "00" << true;
}

void TestJobDocument::booleanForms()
{
    QFETCH(QString, text);
    QFETCH(bool, value);
    JobServer job;
    // One text feeds both job switches and a task's Enabled, so each row checks all three
    // readings.
    QVERIFY(job.fromXml(QStringLiteral("<Job Name='B'><Main><Enabled>%1</Enabled><RunTasksInOrder>%1</RunTasksInOrder>"
                                       "</Main><TaskList><Task Type='TestSync'><Enabled>%1</Enabled></Task></TaskList>"
                                       "</Job>")
                            .arg(text)));
    QCOMPARE(job.isEnabled(), value);
    QCOMPARE(job.runTasksInOrder(), value);
    QCOMPARE(job.task(0)->isEnabled(), value);
    // Written back in the canonical form.
    const QString canonical = value ? QStringLiteral("true") : QStringLiteral("false");
    const QString written = job.toXml();
    QCOMPARE(childText(written, {QStringLiteral("Main")}, QStringLiteral("Enabled")), canonical);
    QCOMPARE(childText(written, {QStringLiteral("TaskList"), QStringLiteral("Task")}, QStringLiteral("Enabled")),
             canonical);
}

void TestJobDocument::unknownKindsAreDropped()
{
    JobServer job;
    // Of four triggers only the TestManual one survives. Sunrise is unknown, the Trigger has no
    // Type, and testmanual has the wrong case. Teleport and the Task without a Type are dropped
    // the same way.
    const QString document =
        JobXml::job(QStringLiteral("K"), true, false,
                    {JobXml::trigger(QStringLiteral("Sunrise"), {{QStringLiteral("Enabled"), QStringLiteral("true")}}),
                     JobXml::manualTrigger({{QStringLiteral("Tag"), QStringLiteral("second")}}),
                     QStringLiteral("<Trigger><Enabled>true</Enabled></Trigger>"),
                     JobXml::trigger(QStringLiteral("testmanual"), {})},
                    {JobXml::task(QStringLiteral("Teleport"), {}), JobXml::syncTask(QStringLiteral("kept"), true),
                     QStringLiteral("<Task/>")});
    QVERIFY(job.fromXml(document));
    QCOMPARE(job.triggerCount(), 1);
    QCOMPARE(job.trigger(0)->typeKey(), QStringLiteral("TestManual"));
    QCOMPARE(job.taskCount(), 1);
    QCOMPARE(job.task(0)->typeKey(), QStringLiteral("TestSync"));

    // Gone from the document after the next write.
    const QString written = job.toXml();
    // Dropped items are not written back, so the saved document no longer holds them.
    QCOMPARE(childNames(written, {QStringLiteral("TriggerList")}), QStringList{QStringLiteral("Trigger")});
    QCOMPARE(childNames(written, {QStringLiteral("TaskList")}), QStringList{QStringLiteral("Task")});
    QVERIFY(!written.contains(QLatin1String("Sunrise")));
    QVERIFY(!written.contains(QLatin1String("Teleport")));
}

void TestJobDocument::fieldsAreWrittenInOrdinalOrder()
{
    JobServer job;
    // Fields are given shuffled, with unknown names and mixed case, to show that the writer sorts
    // them.
    const JobXml::Fields fields{{QStringLiteral("Seconds"), QStringLiteral("30")},
                                {QStringLiteral("zeta"), QStringLiteral("z")},
                                {QStringLiteral("UnlimitedUse"), QStringLiteral("false")},
                                {QStringLiteral("Days"), QStringLiteral("0")},
                                {QStringLiteral("ReUseTimeValue"), QStringLiteral("0")},
                                {QStringLiteral("Hours"), QStringLiteral("0")},
                                {QStringLiteral("NumUsesSet"), QStringLiteral("3")},
                                {QStringLiteral("Custom"), QStringLiteral("kept")},
                                {QStringLiteral("ReUseTimeUnit"), QStringLiteral("0")},
                                {QStringLiteral("Minutes"), QStringLiteral("0")},
                                {QStringLiteral("NumUsesLeft"), QStringLiteral("-1")},
                                {QStringLiteral("Enabled"), QStringLiteral("true")},
                                {QStringLiteral("a"), QStringLiteral("lower")},
                                {QStringLiteral("Z"), QStringLiteral("upper")}};
    QVERIFY(job.fromXml(
        JobXml::job(QStringLiteral("O"), true, false, {JobXml::trigger(QStringLiteral("Countdown"), fields)}, {})));
    const QString written = job.toXml();
    // The order is plain ordinal, so the upper-case Z sorts before a and zeta, and Custom comes
    // first.
    const QStringList expected{
        QStringLiteral("Custom"),     QStringLiteral("Days"),          QStringLiteral("Enabled"),
        QStringLiteral("Hours"),      QStringLiteral("Minutes"),       QStringLiteral("NumUsesLeft"),
        QStringLiteral("NumUsesSet"), QStringLiteral("ReUseTimeUnit"), QStringLiteral("ReUseTimeValue"),
        QStringLiteral("Seconds"),    QStringLiteral("UnlimitedUse"),  QStringLiteral("Z"),
        QStringLiteral("a"),          QStringLiteral("zeta")};
    const QStringList path{QStringLiteral("TriggerList"), QStringLiteral("Trigger")};
    QCOMPARE(childNames(written, path), expected);
    QCOMPARE(childText(written, path, QStringLiteral("Custom")), QStringLiteral("kept"));
    // The negative count was replaced by the configured one.
    QCOMPARE(childText(written, path, QStringLiteral("NumUsesLeft")), QStringLiteral("3"));
    QCOMPARE(childText(written, path, QStringLiteral("NumUsesSet")), QStringLiteral("3"));
    // The job's layout is fixed as Main, Stats, TriggerList and TaskList; Main holds only the two
    // switches when no failure field was read.
    QCOMPARE(childNames(written, {}), (QStringList{QStringLiteral("Main"), QStringLiteral("Stats"),
                                                   QStringLiteral("TriggerList"), QStringLiteral("TaskList")}));
    QCOMPARE(childNames(written, {QStringLiteral("Main")}),
             (QStringList{QStringLiteral("Enabled"), QStringLiteral("RunTasksInOrder")}));
}

void TestJobDocument::taskWindowFieldsGoWhenEmptyTriggerStartStays()
{
    JobServer job;
    // The trigger keeps an empty Start and an unreadable Expire as read. The first task has an
    // empty Begin and loses both window fields. The second task has real dates and keeps both.
    QVERIFY(job.fromXml(JobXml::job(
        QStringLiteral("W"), true, false,
        {JobXml::manualTrigger(
            {{QStringLiteral("Start"), QString()}, {QStringLiteral("Expire"), QStringLiteral("soon")}})},
        {JobXml::syncTask(QStringLiteral("t"), true,
                          {{QStringLiteral("Begin"), QString()}, {QStringLiteral("Expire"), QStringLiteral("soon")}}),
         JobXml::syncTask(QStringLiteral("u"), true,
                          {{QStringLiteral("Begin"), QStringLiteral("2024-01-01T00:00:00")},
                           {QStringLiteral("Expire"), QStringLiteral("2030-01-01T00:00:00")}})})));
    const QString written = job.toXml();
    bool present = false;
    const QStringList trigger{QStringLiteral("TriggerList"), QStringLiteral("Trigger")};
    QCOMPARE(childText(written, trigger, QStringLiteral("Start"), &present), QString());
    QVERIFY(present);
    QCOMPARE(childText(written, trigger, QStringLiteral("Expire"), &present), QStringLiteral("soon"));
    QVERIFY(present);

    const QStringList firstTask{QStringLiteral("TaskList"), QStringLiteral("Task")};
    // Only presence matters here; the returned text is ignored.
    childText(written, firstTask, QStringLiteral("Begin"), &present);
    QVERIFY(!present);
    childText(written, firstTask, QStringLiteral("Expire"), &present);
    QVERIFY(!present);
    // childText reaches only the first Task, so the second task's window is looked for in the
    // whole text.
    QVERIFY(written.contains(QLatin1String("<Begin>2024-01-01T00:00:00</Begin>")));
    QVERIFY(written.contains(QLatin1String("<Expire>2030-01-01T00:00:00</Expire>")));
}

void TestJobDocument::neverUsedTaskIsWrittenAsRead()
{
    JobServer job;
    // NumUsesLeft -1, NumUsesSet 2 and LastUse never describe a task not yet used.
    QVERIFY(job.fromXml(JobXml::job(
        QStringLiteral("N"), true, false, {},
        {JobXml::task(QStringLiteral("TestSync"), {{QStringLiteral("Enabled"), QStringLiteral("true")},
                                                   {QStringLiteral("NumUsesLeft"), QStringLiteral("-1")},
                                                   {QStringLiteral("NumUsesSet"), QStringLiteral("2")},
                                                   {QStringLiteral("LastExitCode"), QStringLiteral("7")},
                                                   {QStringLiteral("LastUse"), QStringLiteral("never")}})})));
    const QStringList path{QStringLiteral("TaskList"), QStringLiteral("Task")};
    const QString written = job.toXml();
    // The task is written with exactly the fields it was read with, sorted, and no LastUseSuccess
    // is added while it is unused.
    QCOMPARE(childNames(written, path),
             (QStringList{QStringLiteral("Enabled"), QStringLiteral("LastExitCode"), QStringLiteral("LastUse"),
                          QStringLiteral("NumUsesLeft"), QStringLiteral("NumUsesSet")}));
    QCOMPARE(childText(written, path, QStringLiteral("NumUsesLeft")), QStringLiteral("-1"));
    QCOMPARE(childText(written, path, QStringLiteral("LastUse")), QStringLiteral("never"));
    QVERIFY(!job.task(0)->isUsed());

    // After its first use the record is written.
    job.start(-1);
    const QString after = job.toXml();
    QCOMPARE(childText(after, path, QStringLiteral("LastUse")), QStringLiteral("2024-03-05T10:00:00"));
    QCOMPARE(childText(after, path, QStringLiteral("LastExitCode")), QStringLiteral("0"));
    QCOMPARE(childText(after, path, QStringLiteral("LastUseSuccess")), QStringLiteral("true"));
    QCOMPARE(childText(after, path, QStringLiteral("NumUsesLeft")), QStringLiteral("1"));
}

void TestJobDocument::roundTripKeepsTheJob()
{
    JobServer first;
    // The source holds an escaped ampersand in the name, an unknown Main field and extra Stats
    // children, all of which writing must handle.
    QVERIFY(first.fromXml(
        QStringLiteral(
            "<Job Name='Round &amp; trip'><Main><Enabled>true</Enabled><RunTasksInOrder>true</RunTasksInOrder>"
            "<Collapsed>1</Collapsed></Main><Stats><LastRun>2024-03-01T08:15:00</LastRun><LastResult>0</LastResult>"
            "<Extra/></Stats><TriggerList>%1%2</TriggerList><TaskList>%3%4</TaskList></Job>")
            .arg(JobXml::manualTrigger({{QStringLiteral("Note"), QStringLiteral("one")}}),
                 JobXml::trigger(QStringLiteral("Countdown"), {{QStringLiteral("Enabled"), QStringLiteral("false")},
                                                               {QStringLiteral("Minutes"), QStringLiteral("5")}}),
                 JobXml::syncTask(QStringLiteral("a"), true), JobXml::syncTask(QStringLiteral("b"), false))));
    const QString written = first.toXml();
    // Only LastRun is kept in Stats; LastResult, Extra and Main's Collapsed are dropped.
    QCOMPARE(childNames(written, {QStringLiteral("Stats")}), QStringList{QStringLiteral("LastRun")});
    QVERIFY(!written.contains(QLatin1String("Collapsed")));

    JobServer second;
    // The written text must read back to the same name, switches, last run, and the type and
    // attributes of each trigger and task.
    QVERIFY(second.fromXml(written));
    QCOMPARE(second.name(), QStringLiteral("Round & trip"));
    QCOMPARE(second.isEnabled(), true);
    QCOMPARE(second.runTasksInOrder(), true);
    QCOMPARE(second.lastRun(), QDateTime(QDate(2024, 3, 1), QTime(8, 15)));
    QCOMPARE(second.triggerCount(), 2);
    QCOMPARE(second.taskCount(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(second.trigger(i)->typeKey(), first.trigger(i)->typeKey());
        QCOMPARE(second.trigger(i)->attributes(), first.trigger(i)->attributes());
        QCOMPARE(second.task(i)->typeKey(), first.task(i)->typeKey());
        QCOMPARE(second.task(i)->attributes(), first.task(i)->attributes());
    }
    // Writing is byte-stable.
    QCOMPARE(second.toXml(), written);
    QCOMPARE(first.toXml(), written);
}

void TestJobDocument::failureFieldsAreKeptAsWritten_data()
{
    QTest::addColumn<QString>("main");        // the Main fields beyond Enabled
    QTest::addColumn<QStringList>("written"); // Main's fields as written back
    QTest::addColumn<bool>("notify");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("arguments");

    // The plain Main is what is written when no failure field was present.
    const QStringList plain{QStringLiteral("Enabled"), QStringLiteral("RunTasksInOrder")};
    QTest::newRow("none: nothing is added") << QString() << plain << true << QString() << QString();
    // Fields given out of order are written sorted. The escaped quotes in OnFailureArgs read as
    // plain quotes, and an explicit false switch is kept.
    QTest::newRow("all three") << QStringLiteral(
                                      "<OnFailureArgs>--job &quot;a b&quot; -x</OnFailureArgs><NotifyOnFailure>false"
                                      "</NotifyOnFailure><OnFailure>/usr/local/bin/tell me</OnFailure>")
                               << QStringList{QStringLiteral("Enabled"), QStringLiteral("NotifyOnFailure"),
                                              QStringLiteral("OnFailure"), QStringLiteral("OnFailureArgs"),
                                              QStringLiteral("RunTasksInOrder")}
                               << false << QStringLiteral("/usr/local/bin/tell me")
                               << QStringLiteral("--job \"a b\" -x");
    // An empty NotifyOnFailure leaves notification on, unlike an empty Enabled, yet the element is
    // still written back.
    QTest::newRow("an empty switch is as none")
        << QStringLiteral("<NotifyOnFailure/>")
        << QStringList{QStringLiteral("Enabled"), QStringLiteral("NotifyOnFailure"), QStringLiteral("RunTasksInOrder")}
        << true << QString() << QString();
}

void TestJobDocument::failureFieldsAreKeptAsWritten()
{
    QFETCH(QString, main);
    QFETCH(QStringList, written);
    QFETCH(bool, notify);
    QFETCH(QString, program);
    QFETCH(QString, arguments);

    JobServer job;
    QVERIFY(job.fromXml(QStringLiteral("<Job Name='F'><Main><Enabled>true</Enabled>%1</Main></Job>").arg(main)));
    QCOMPARE(job.notifyOnFailure(), notify);
    QCOMPARE(job.onFailure(), program);
    QCOMPARE(job.onFailureArgs(), arguments);
    const QString text = job.toXml();
    // Main's children are compared name by name with the row, so an added or lost failure field
    // shows up here.
    QCOMPARE(childNames(text, {QStringLiteral("Main")}), written);

    // What was written reads back the same, and is written again unchanged.
    JobServer again;
    QVERIFY(again.fromXml(text));
    QCOMPARE(again.notifyOnFailure(), notify);
    QCOMPARE(again.onFailure(), program);
    QCOMPARE(again.onFailureArgs(), arguments);
    QCOMPARE(again.toXml(), text);
}

void TestJobDocument::nightlyGolden_data()
{
    QTest::addColumn<QString>("input");
    QTest::newRow("as written") << QStringLiteral("Nightly.xml");
    QTest::newRow("as a client sends it") << QStringLiteral("NightlyAsSent.xml");
}

void TestJobDocument::nightlyGolden()
{
    QFETCH(QString, input);
    // Both inputs must be written as the exact text of Nightly.xml, so the form a client sends
    // becomes the canonical one.
    const QString golden = readData(QStringLiteral("Nightly.xml"));
    const QString text = readData(input);
    QVERIFY(!golden.isEmpty());
    QVERIFY(!text.isEmpty());

    JobServer job;
    QVERIFY(job.fromXml(text));
    QCOMPARE(job.triggerCount(), 1);
    QCOMPARE(job.taskCount(), 1);
    QCOMPARE(job.toXml(), golden);
}

void TestJobDocument::textIsEscapedAndReadsBack()
{
    const QString name = QStringLiteral("A&B <c> \"d\" 'e' \u00b4f\u00b4 \U0001F600");
    const QString value = QStringLiteral("line one\nline two\ttab\r ]]> & <tag/> \"'");
    JobServer job;
    // The document is built directly, not parsed, so the writer alone must escape the name's
    // markup and quote characters and the value's tab, newline, carriage return and ]]>.
    job.fromDocument([&] {
        JobDocument document;
        document.name = name;
        document.tasks.append(
            {QStringLiteral("TestSync"),
             {{QStringLiteral("Args"), value}, {QStringLiteral("Control"), QStringLiteral("a\u0001b")}}});
        return document;
    }());
    const QString written = job.toXml();
    JobServer back;
    QVERIFY(back.fromXml(written));
    QCOMPARE(back.name(), name);
    // The value must survive exactly, including the carriage return, which an XML reader
    // normalises unless it is written as a character reference.
    QCOMPARE(back.task(0)->attributes().value(QStringLiteral("Args")), value);
    // A character XML cannot carry at all is replaced rather than making the file unreadable.
    QCOMPARE(back.task(0)->attributes().value(QStringLiteral("Control")), QStringLiteral("a\ufffdb"));
}

void TestJobDocument::hostileValuesLoad()
{
    JobServer job;
    // Twenty-six nines overflow any 64-bit integer. With these and extreme counts, negative modes
    // and impossible times and dates, the job must still load, evaluate once and write.
    const QString huge = QStringLiteral("99999999999999999999999999");
    QVERIFY(job.fromXml(JobXml::job(
        QStringLiteral("H"), true, true,
        {JobXml::trigger(QStringLiteral("Countdown"), {{QStringLiteral("Enabled"), QStringLiteral("true")},
                                                       {QStringLiteral("Days"), QStringLiteral("2147483647")},
                                                       {QStringLiteral("Seconds"), huge},
                                                       {QStringLiteral("NumUsesLeft"), QStringLiteral("-2147483648")},
                                                       {QStringLiteral("NumUsesSet"), QStringLiteral("-5")},
                                                       {QStringLiteral("ReUseTimeValue"), huge}}),
         JobXml::trigger(QStringLiteral("ScheduleTime"), {{QStringLiteral("Enabled"), QStringLiteral("true")},
                                                          {QStringLiteral("Mode"), QStringLiteral("-7")},
                                                          {QStringLiteral("Time"), QStringLiteral("25:61")},
                                                          {QStringLiteral("Date"), QStringLiteral("0000-00-00")}}),
         JobXml::trigger(QStringLiteral("Countdown"), {})},
        {JobXml::syncTask(QStringLiteral("h"), true,
                          {{QStringLiteral("NumUsesLeft"), huge},
                           {QStringLiteral("Exit"), huge},
                           {QStringLiteral("Begin"), QStringLiteral("9999-99-99T99:99:99")}}),
         JobXml::task(QStringLiteral("RunProgram"), {})})));
    // No trigger or task is dropped for bad values, including a Countdown and a RunProgram task
    // with no fields at all.
    QCOMPARE(job.triggerCount(), 3);
    QCOMPARE(job.taskCount(), 2);
    job.evaluate(EvaluationContext::fromClock());
    QVERIFY(!job.toXml().isEmpty());

    // A document of empty elements everywhere.
    JobServer empty;
    // Empty Main, Stats and item elements must load and evaluate as well.
    QVERIFY(empty.fromXml(QStringLiteral("<Job Name=''><Main/><Stats/><TriggerList><Trigger Type='Countdown'/>"
                                         "</TriggerList><TaskList><Task Type='TestSync'/></TaskList></Job>")));
    empty.evaluate(EvaluationContext::fromClock());
    QVERIFY(!empty.toXml().isEmpty());

    // Elements nested a hundred thousand deep inside a field: its text is what it holds.
    const int depth = 100'000;
    JobServer deep;
    QVERIFY(deep.fromXml(QStringLiteral("<Job Name='D'><TaskList><Task Type='TestSync'><Args>%1x%2</Args></Task>"
                                        "</TaskList></Job>")
                             .arg(QStringLiteral("<a>").repeated(depth), QStringLiteral("</a>").repeated(depth))));
    // Nested elements inside a field yield only their text, so Args reads as x.
    QCOMPARE(deep.task(0)->attributes().value(QStringLiteral("Args")), QStringLiteral("x"));
    const QString nest = QStringLiteral("<a>").repeated(depth) + QStringLiteral("</a>").repeated(depth);
    // The same nesting is skipped inside Extra and Main and the job loads. As the content of a
    // Jobs root it is rejected, and the name E from the earlier load remains.
    QVERIFY(deep.fromXml(QStringLiteral("<Job Name='E'><Extra>%1</Extra><Main>%1</Main></Job>").arg(nest)));
    QVERIFY(!deep.fromXml(QStringLiteral("<Jobs>%1</Jobs>").arg(nest)));
    QCOMPARE(deep.name(), QStringLiteral("E"));
}

void TestJobDocument::tenThousandTriggers()
{
    // Ten thousand triggers and tasks, the tasks tagged 0 to 9999, must load, evaluate, write and
    // read back to byte-identical text.
    const int count = 10'000;
    QString triggers;
    QString tasks;
    const QString trigger =
        JobXml::trigger(QStringLiteral("Countdown"), {{QStringLiteral("Enabled"), QStringLiteral("true")},
                                                      {QStringLiteral("Hours"), QStringLiteral("1")},
                                                      {QStringLiteral("UnlimitedUse"), QStringLiteral("true")}});
    for (int i = 0; i < count; ++i)
        triggers += trigger;
    for (int i = 0; i < count; ++i)
        tasks += JobXml::syncTask(QString::number(i), true);
    JobServer job;
    QVERIFY(job.fromXml(QStringLiteral("<Job Name='Big'><Main><Enabled>true</Enabled></Main><TriggerList>%1"
                                       "</TriggerList><TaskList>%2</TaskList></Job>")
                            .arg(triggers, tasks)));
    QCOMPARE(job.triggerCount(), count);
    QCOMPARE(job.taskCount(), count);
    job.evaluate(EvaluationContext::fromClock());
    const QString written = job.toXml();
    JobServer back;
    QVERIFY(back.fromXml(written));
    QCOMPARE(back.triggerCount(), count);
    QCOMPARE(back.toXml(), written);
}

void TestJobDocument::entityExpansionIsBounded()
{
    // Nested entities that would expand to gigabytes: the reader must give up, not the service.
    QString dtd = QStringLiteral("<!DOCTYPE Job [<!ENTITY e0 'xxxxxxxxxx'>");
    // Each entity e1 to e9 repeats the one before it ten times, so the 10 characters of e0 grow to
    // 10^10 characters in e9.
    for (int i = 1; i < 10; ++i)
        dtd += QStringLiteral("<!ENTITY e%1 '&e%2;&e%2;&e%2;&e%2;&e%2;&e%2;&e%2;&e%2;&e%2;&e%2;'>").arg(i).arg(i - 1);
    dtd += QStringLiteral("]>");
    JobServer job;
    // The reader may reject the document, or accept it with a name under ten million characters;
    // only a full expansion fails the test.
    const bool accepted = job.fromXml(dtd + QStringLiteral("<Job Name='&e9;'/>"));
    if (accepted)
        QVERIFY(job.name().size() < 10'000'000);
}

// Builds a main that runs the tests with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestJobDocument)
#include "TestJobDocument.moc"
