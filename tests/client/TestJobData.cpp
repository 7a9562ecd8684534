/*
 * Tests JobData, the editor's model of a job. fromXml reads a job document into a name, a main
 * field map and two ordered lists of items, triggers and tasks; each item is a QVariantMap with
 * its kind under the key Type. toXml writes them back in one fixed layout, which
 * JobDocument::parse reads again with the same values. In between, the item-list calls change one
 * list by index, and fillTree mirrors a list into a QTreeWidget row by row. textOf is the one rule
 * for turning a value into document text, and the round-trip tests check that both readers agree
 * on it.
 */
#include "items/JobData.h"
#include "items/TypeInfo.h"

#include "protocol/JobDocument.h"

#include <QFile>
#include <QTest>
#include <QTimeZone>
#include <QTranslator>
#include <QTreeWidget>

namespace {

// Answers every lookup with "context:source", so a test can read from the shown text which
// translation context each string was looked up in.
class ContextTranslator : public QTranslator
{
public:
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        return QStringLiteral("%1:%2").arg(QLatin1String(context), QString::fromUtf8(sourceText));
    }
    bool isEmpty() const override { return false; }
};

// Builds a field map from pairs; if a key repeats, the later pair replaces the earlier one.
QVariantMap fields(std::initializer_list<std::pair<QString, QVariant>> pairs)
{
    QVariantMap map;
    for (const auto &[key, value] : pairs)
        map.insert(key, value);
    return map;
}

// Collects each item's kind in list order; an item with no Type gives an empty string, which the
// "item without kind" row expects.
QStringList typesOf(const QList<QVariantMap> &items)
{
    QStringList types;
    for (const QVariantMap &item : items)
        types << item.value("Type").toString();
    return types;
}

// The service's field map of an item: every field as text, the kind kept apart.
AttributeMap withoutType(const QVariantMap &item)
{
    // Type is left out because the service keeps an item's kind apart from its fields; every other
    // value goes through textOf, so a bool true compares as "true".
    AttributeMap map;
    for (auto it = item.cbegin(); it != item.cend(); ++it) {
        if (it.key() != QLatin1String("Type"))
            map.insert(it.key(), JobData::textOf(it.value()));
    }
    return map;
}

} // namespace

// The editor's copy of a job: reading the service's documents, writing documents the
// service reads back, and the item lists the editor works on.
class TestJobData : public QObject
{
    Q_OBJECT

private slots:
    void readsTheServicesDocument();
    void read_data();
    void read();
    void rejectedTextChangesNothing_data();
    void rejectedTextChangesNothing();
    void writesExactly();
    void fieldOrderIsOrdinal();
    void textOf_data();
    void textOf();
    void escapedTextReadsBackEverywhere();
    void namesXmlCannotCarryAreLeftOut();
    void roundTripThroughTheService();
    void itemLists_data();
    void itemLists();
    void fillTreeShowsEveryItemInItsRow();
    void fillTreeKeepsTheCurrentRow_data();
    void fillTreeKeepsTheCurrentRow();
    void statusTextsUseTheVariousContext();
    void failureFieldsRoundTrip_data();
    void failureFieldsRoundTrip();
};

// Reads the sample document from the test data directory and checks which of its fields the editor
// keeps.
void TestJobData::readsTheServicesDocument()
{
    QFile file(QStringLiteral(VSL_JOBS_TEST_DATA "/Nightly.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    JobData job;
    QVERIFY(job.fromXml(QString::fromUtf8(file.readAll())));

    QCOMPARE(job.name(), QStringLiteral("Nightly"));
    QCOMPARE(job.main(), fields({{"Enabled", "true"}, {"RunTasksInOrder", "true"}}));
    QCOMPARE(job.triggers().size(), 1);
    const QVariantMap trigger = job.triggers().first();
    QCOMPARE(trigger.value("Type"), QVariant("ScheduleTime"));
    // The trigger's map holds 17 entries, counting Type.
    QCOMPARE(trigger.size(), 17);
    QCOMPARE(trigger.value("Day5"), QVariant("true"));
    QCOMPARE(trigger.value("Time"), QVariant("22:00:00"));

    QCOMPARE(job.tasks().size(), 1);
    const QVariantMap task = job.tasks().first();
    QCOMPARE(task.value("Type"), QVariant("RunProgram"));
    // The path is kept as written; nothing turns the backslashes into path separators.
    QCOMPARE(task.value("Path"), QVariant("C:\\Tools\\backup.exe"));
    // Empty fields are not taken; Stats is the service's business.
    QVERIFY(!task.contains("Args") && !task.contains("WDir"));
    QCOMPARE(task.size(), 10);
    // LastRun is not taken into main, so the Stats section never mixes with the job's own fields.
    QVERIFY(!job.main().contains("LastRun"));
}

// Each row is a document and the name, main map and item kinds it must read as.
void TestJobData::read_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariantMap>("main");
    QTest::addColumn<QStringList>("triggerTypes");
    QTest::addColumn<QStringList>("taskTypes");

    QTest::newRow("bare job") << "<Job Name='A'/>"
                              << "A" << QVariantMap() << QStringList() << QStringList();
    // A missing Name attribute gives "Unknown Job Name", while an empty one gives an empty name;
    // the two cases are told apart.
    QTest::newRow("no name") << "<Job/>"
                             << "Unknown Job Name" << QVariantMap() << QStringList() << QStringList();
    QTest::newRow("empty name") << "<Job Name=''/>" << QString() << QVariantMap() << QStringList() << QStringList();
    QTest::newRow("escaped name") << "<Job Name='a &amp; &lt;b&gt; &apos;c&apos;'/>"
                                  << "a & <b> 'c'" << QVariantMap() << QStringList() << QStringList();
    // A repeated element keeps its later value, unknown fields are kept, and an empty element
    // stays in main as an empty string, unlike empty item fields.
    QTest::newRow("main keeps unknown fields, later wins")
        << "<Job Name='A'><Main><Enabled>0</Enabled><Collapsed>yes</Collapsed><Enabled>TRUE</Enabled>"
           "<Empty/></Main></Job>"
        << "A" << fields({{"Enabled", "TRUE"}, {"Collapsed", "yes"}, {"Empty", ""}}) << QStringList() << QStringList();
    // Countdown has only empty fields and CpuUsage has none, so both are dropped; NetUsage keeps
    // its Enabled and survives.
    QTest::newRow("item of only empty fields is dropped")
        << "<Job Name='A'><TriggerList><Trigger Type='Countdown'><Days/><Hours></Hours></Trigger>"
           "<Trigger Type='CpuUsage'/><Trigger Type='NetUsage'><Enabled>1</Enabled></Trigger></TriggerList></Job>"
        << "A" << QVariantMap() << QStringList{"NetUsage"} << QStringList();
    // A task with no Type attribute is kept with an empty kind, because it has a field.
    QTest::newRow("item without kind is kept")
        << "<Job Name='A'><TaskList><Task><Enabled>true</Enabled></Task><Task Type='Odd'><X>1</X></Task></TaskList>"
           "</Job>"
        << "A" << QVariantMap() << QStringList() << QStringList{QString(), "Odd"};
    // A task inside the trigger list, and a trigger inside the task list, are both skipped.
    QTest::newRow("foreign elements in lists are skipped")
        << "<Job Name='A'><TriggerList><Task Type='Standby'><Enabled>1</Enabled></Task>"
           "<Trigger Type='Countdown'><Seconds>5</Seconds></Trigger></TriggerList>"
           "<TaskList><Trigger Type='Countdown'><Seconds>5</Seconds></Trigger></TaskList></Job>"
        << "A" << QVariantMap() << QStringList{"Countdown"} << QStringList();
    // A second TaskList is ignored, so Restart never appears.
    QTest::newRow("only the first list counts")
        << "<Job Name='A'><TaskList><Task Type='Standby'><Enabled>1</Enabled></Task></TaskList>"
           "<TaskList><Task Type='Restart'><Enabled>1</Enabled></Task></TaskList></Job>"
        << "A" << QVariantMap() << QStringList() << QStringList{"Standby"};
    // The XML declaration and the whitespace between elements add nothing to the fields.
    QTest::newRow("whitespace and declaration")
        << "<?xml version='1.0'?>\n<Job Name='A'>\n <Main>\n  <Enabled>true</Enabled>\n </Main>\n</Job>\n"
        << "A" << fields({{"Enabled", "true"}}) << QStringList() << QStringList();
}

void TestJobData::read()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(QVariantMap, main);
    QFETCH(QStringList, triggerTypes);
    QFETCH(QStringList, taskTypes);

    JobData job;
    QVERIFY(job.fromXml(text));
    QCOMPARE(job.name(), name);
    QCOMPARE(job.main(), main);
    QCOMPARE(typesOf(job.triggers()), triggerTypes);
    QCOMPARE(typesOf(job.tasks()), taskTypes);
}

void TestJobData::rejectedTextChangesNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("not XML") << "Job Name=A";
    QTest::newRow("other root") << "<Response Type='Edit'><Job Name='B'/></Response>";
    QTest::newRow("cut short") << "<Job Name='B'><Main><Enabled>true</Enabled>";
    QTest::newRow("garbage after the job") << "<Job Name='B'/><Job Name='C'/>";
    QTest::newRow("mismatched tags") << "<Job Name='B'><Main></TaskList></Job>";
    QTest::newRow("undeclared entity") << "<Job Name='&bogus;'/>";
}

// The job is filled first; after a rejected text it must still hold its earlier name and tasks.
void TestJobData::rejectedTextChangesNothing()
{
    QFETCH(QString, text);
    JobData job;
    QVERIFY(job.fromXml("<Job Name='A'><TaskList><Task Type='Standby'><Enabled>1</Enabled></Task></TaskList></Job>"));
    QVERIFY(!job.fromXml(text));
    QCOMPARE(job.name(), QStringLiteral("A"));
    QCOMPARE(typesOf(job.tasks()), QStringList{"Standby"});
}

void TestJobData::writesExactly()
{
    JobData job;
    job.setName("Backup");
    // Values may be given as bools or numbers; each is written as text, here "false".
    job.setMainValue("RunTasksInOrder", false);
    job.setMainValue("Enabled", true);
    // An empty Start is still written, as <Start/>, while the kind becomes the Type attribute.
    job.addTrigger(fields({{"Type", "Countdown"}, {"Minutes", 5}, {"Enabled", true}, {"Start", QString()}}));
    job.addTask(fields({{"Type", "Standby"}, {"Enabled", "true"}}));

    // The layout indents one space per level, writes each item's fields sorted by name, and always
    // writes a Stats section holding an empty LastRun.
    const QString expected = "<Job Name=\"Backup\">\n"
                             " <Main>\n"
                             "  <Enabled>true</Enabled>\n"
                             "  <RunTasksInOrder>false</RunTasksInOrder>\n"
                             " </Main>\n"
                             " <Stats>\n"
                             "  <LastRun/>\n"
                             " </Stats>\n"
                             " <TriggerList>\n"
                             "  <Trigger Type=\"Countdown\">\n"
                             "   <Enabled>true</Enabled>\n"
                             "   <Minutes>5</Minutes>\n"
                             "   <Start/>\n"
                             "  </Trigger>\n"
                             " </TriggerList>\n"
                             " <TaskList>\n"
                             "  <Task Type=\"Standby\">\n"
                             "   <Enabled>true</Enabled>\n"
                             "  </Task>\n"
                             " </TaskList>\n"
                             "</Job>\n";
    QCOMPARE(job.toXml(), expected);
    // The same content gives the same bytes.
    QCOMPARE(job.toXml(), expected);

    QString replace = expected;
    replace.replace("<Job Name=\"Backup\">", "<Job Name=\"Backup\" OldName=\"\">");
    // toXml() leaves OldName out, while toXml given a string, even an empty one, writes it.
    QCOMPARE(job.toXml(QString()), replace);

    const QString empty =
        "<Job Name=\"\">\n <Main/>\n <Stats>\n  <LastRun/>\n </Stats>\n <TriggerList/>\n <TaskList/>\n</Job>\n";
    // An empty job still writes every section, with an empty Name attribute.
    QCOMPARE(JobData().toXml(), empty);
}

// Fields are written sorted by their character codes, so capitals come before small letters: Zed
// before alpha, and WDir before enabledLater.
void TestJobData::fieldOrderIsOrdinal()
{
    JobData job;
    job.setMainValue("alpha", 1);
    job.setMainValue("RunTasksInOrder", true);
    job.setMainValue("Zed", 2);
    job.setMainValue("Enabled", true);
    job.addTask(fields({{"Type", "RunProgram"},
                        {"WDir", "/"},
                        {"Args", "-x"},
                        {"Path", "/bin/true"},
                        {"RetS", 0},
                        {"enabledLater", 1},
                        {"Enabled", true}}));

    const QString text = job.toXml();
    const qsizetype taskStart = text.indexOf("<Task ");
    QVERIFY(taskStart > 0);
    // The positions of the tags in one part of the document rise in the order given.
    const auto inOrder = [](const QString &part, const QStringList &tags) {
        qsizetype last = -1;
        for (const QString &tag : tags) {
            const qsizetype at = part.indexOf('<' + tag + '>');
            if (at <= last)
                return false;
            last = at;
        }
        return true;
    };
    QVERIFY(inOrder(text.left(taskStart), {"Enabled", "RunTasksInOrder", "Zed", "alpha"}));
    QVERIFY(inOrder(text.mid(taskStart), {"Args", "Enabled", "Path", "RetS", "WDir", "enabledLater"}));
    // The kind is the item's attribute, never one of its fields.
    QVERIFY(!text.contains("<Type>"));
}

void TestJobData::textOf_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");

    // The time has 250 ms, which the written text must drop.
    const QDateTime local(QDate(2024, 3, 4), QTime(22, 0, 5, 250));
    QTest::newRow("true") << QVariant(true) << "true";
    QTest::newRow("false") << QVariant(false) << "false";
    QTest::newRow("int") << QVariant(-17) << "-17";
    QTest::newRow("long") << QVariant(qint64(1) << 40) << "1099511627776";
    QTest::newRow("text stays") << QVariant(" TRUE ") << " TRUE ";
    QTest::newRow("no value") << QVariant() << QString();
    // Written to the second, with no milliseconds and no zone suffix.
    QTest::newRow("local date and time") << QVariant(local) << "2024-03-04T22:00:05";
    // A UTC value is turned into local time first, so it writes the same text whatever the
    // machine's zone.
    QTest::newRow("utc is written as local") << QVariant(local.toUTC()) << "2024-03-04T22:00:05";
    QTest::newRow("invalid date and time") << QVariant(QDateTime()) << QString();
    QTest::newRow("date") << QVariant(QDate(2024, 12, 31)) << "2024-12-31";
    // 999 ms is cut off, not rounded up to the next second.
    QTest::newRow("time without milliseconds") << QVariant(QTime(7, 5, 9, 999)) << "07:05:09";
}

void TestJobData::textOf()
{
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QCOMPARE(JobData::textOf(value), text);
}

void TestJobData::escapedTextReadsBackEverywhere()
{
    // Holds characters XML must escape, a tab, a newline and a carriage return, a CDATA end
    // marker, the control 0x01, a lone surrogate 0xD800 and a closing tag.
    const QString hostile =
        QStringLiteral("a&b <c> \"d\" 'e' \t\nf\r]]> \x01 ") + QChar(0xD800) + QStringLiteral("</Path>");
    QString expected = hostile;
    // Only 0x01 and the lone surrogate cannot appear in XML and become U+FFFD. Everything else
    // must come back unchanged, including the carriage return, which a reader would otherwise turn
    // into a line feed.
    expected.replace(QChar(0x01), QChar(0xFFFD)).replace(QChar(0xD800), QChar(0xFFFD));

    JobData job;
    job.setName(hostile);
    job.setMainValue("Enabled", hostile);
    job.addTask(fields({{"Type", hostile}, {"Path", hostile}}));
    // The same string goes in as the old name, so the attribute escaping is checked as well.
    const QString text = job.toXml(hostile);

    JobData back;
    QVERIFY(back.fromXml(text));
    QCOMPARE(back.name(), expected);
    QCOMPARE(back.main().value("Enabled").toString(), expected);
    QCOMPARE(back.tasks().value(0).value("Type").toString(), expected);
    QCOMPARE(back.tasks().value(0).value("Path").toString(), expected);

    // The service's reader must see the same values as the editor's, for the name, the old name
    // and a task field alike.
    const std::optional<JobDocument> service = JobDocument::parse(text);
    QVERIFY(service);
    QCOMPARE(service->name, expected);
    QCOMPARE(service->oldName, expected);
    QCOMPARE(service->tasks.value(0).fields.value("Path"), expected);
}

// Field names that are not valid XML names are left out when writing: an empty name, a leading
// digit, a space, angle brackets, a leading hyphen, or an equals sign with quotes.
void TestJobData::namesXmlCannotCarryAreLeftOut()
{
    JobData job;
    job.setName("A");
    job.setMainValue("Enabled", true);
    for (const QString &bad : {QString(), QStringLiteral("1st"), QStringLiteral("a b"), QStringLiteral("<x>"),
                               QStringLiteral("-x"), QStringLiteral("a=\"1\"")})
        job.setMainValue(bad, "lost");
    // Letters outside ASCII are allowed, as are the underscore, hyphen, dot and digit after the
    // first character.
    job.setMainValue("Ünïcode_ok-1.2", "kept");

    JobData back;
    QVERIFY(back.fromXml(job.toXml()));
    // Only the valid names come back, and the document still reads despite the rejected ones.
    QCOMPARE(back.main(), fields({{"Enabled", "true"}, {"Ünïcode_ok-1.2", "kept"}}));
}

void TestJobData::roundTripThroughTheService()
{
    QFile file(QStringLiteral(VSL_JOBS_TEST_DATA "/NightlyAsSent.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    JobData job;
    QVERIFY(job.fromXml(QString::fromUtf8(file.readAll())));
    job.setName("Nightly 2");
    job.setMainValue("Enabled", false);

    // What the client writes it reads back the same, with truth values now as text.
    JobData again;
    QVERIFY(again.fromXml(job.toXml()));
    QCOMPARE(again.name(), job.name());
    // Fields stay as text: RunTasksInOrder keeps its "1", Collapsed is kept although unknown, and
    // the Enabled set to false comes back as "false".
    QCOMPARE(again.main(), fields({{"Enabled", "false"}, {"RunTasksInOrder", "1"}, {"Collapsed", "true"}}));
    QCOMPARE(again.triggers(), job.triggers());
    QCOMPARE(again.tasks(), job.tasks());

    // And the service reads every field of it, under the old name for a replace.
    const std::optional<JobDocument> service = JobDocument::parse(job.toXml("Nightly"));
    QVERIFY(service);
    QCOMPARE(service->name, QStringLiteral("Nightly 2"));
    QVERIFY(service->hasOldName);
    QCOMPARE(service->oldName, QStringLiteral("Nightly"));
    QCOMPARE(service->main.value("Enabled"), QStringLiteral("false"));
    QCOMPARE(service->triggers.size(), 1);
    QCOMPARE(service->triggers.first().type, QStringLiteral("ScheduleTime"));
    // Trigger and task fields match the editor's own, as text and without the kind.
    QCOMPARE(service->triggers.first().fields, withoutType(job.triggers().first()));
    QCOMPARE(service->tasks.size(), 1);
    QCOMPARE(service->tasks.first().type, QStringLiteral("RunProgram"));
    QCOMPARE(service->tasks.first().fields, withoutType(job.tasks().first()));
}

// Out-of-range indexes and impossible moves leave the task list as it was.
void TestJobData::itemLists_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("tasks");

    const QStringList start{"A", "B", "C"};
    // Moving index 1 up swaps it with index 0.
    QTest::newRow("up") << "up" << 1 << QStringList{"B", "A", "C"};
    QTest::newRow("up first") << "up" << 0 << start;
    QTest::newRow("up past end") << "up" << 3 << start;
    QTest::newRow("up negative") << "up" << -1 << start;
    QTest::newRow("down") << "down" << 1 << QStringList{"A", "C", "B"};
    QTest::newRow("down last") << "down" << 2 << start;
    QTest::newRow("down negative") << "down" << -1 << start;
    QTest::newRow("remove") << "remove" << 1 << QStringList{"A", "C"};
    QTest::newRow("remove outside") << "remove" << 3 << start;
    QTest::newRow("remove negative") << "remove" << -1 << start;
    QTest::newRow("replace") << "replace" << 2 << QStringList{"A", "B", "X"};
    QTest::newRow("replace outside") << "replace" << 3 << start;
    QTest::newRow("replace negative") << "replace" << -1 << start;
}

void TestJobData::itemLists()
{
    QFETCH(QString, operation);
    QFETCH(int, index);
    QFETCH(QStringList, tasks);

    JobData job;
    // The triggers are named in lower case, so any operation that touched them by mistake would
    // show in their list.
    for (const char *type : {"A", "B", "C"}) {
        job.addTask(fields({{"Type", type}}));
        job.addTrigger(fields({{"Type", QString::fromLatin1(type).toLower()}}));
    }
    if (operation == "up")
        job.moveTaskUp(index);
    else if (operation == "down")
        job.moveTaskDown(index);
    else if (operation == "remove")
        job.removeTask(index);
    else
        job.replaceAt(JobData::Tasks, index, fields({{"Type", "X"}}));

    QCOMPARE(typesOf(job.tasks()), tasks);
    // No task operation changes the trigger list.
    QCOMPARE(typesOf(job.triggers()), (QStringList{"a", "b", "c"}));
    const QVariantMap item = job.itemAt(JobData::Tasks, index);
    // itemAt gives an empty map for any index outside the list.
    QCOMPARE(item, index >= 0 && index < tasks.size() ? fields({{"Type", tasks.at(index)}}) : QVariantMap());
}

void TestJobData::fillTreeShowsEveryItemInItsRow()
{
    JobData job;
    // The tasks are one known kind, one with no kind, one unknown kind, and WakeUp with its
    // Enabled in capitals.
    QVERIFY(job.fromXml("<Job Name='A'><TaskList>"
                        "<Task Type='Shutdown'><Enabled>true</Enabled><Delay>5</Delay></Task>"
                        "<Task><Enabled>true</Enabled></Task>"
                        "<Task Type='Teleport'><Enabled>0</Enabled></Task>"
                        "<Task Type='WakeUp'><Enabled>FALSE</Enabled></Task>"
                        "</TaskList></Job>"));
    job.addTask(fields({{"Type", "Standby"}, {"Enabled", true}}));

    QTreeWidget view;
    view.setColumnCount(2);
    job.fillTree(JobData::Tasks, &view);

    // Row i is task i, whatever its kind, so the editor's row numbers address the right task.
    QCOMPARE(view.topLevelItemCount(), job.count(JobData::Tasks));
    // Both "0" and "FALSE" are shown as disabled.
    const QStringList status{"Enabled", "Enabled", "Disabled", "Disabled", "Enabled"};
    // A task with no kind or an unknown kind gets an empty name; WakeUp is shown by its display
    // name.
    const QStringList names{"Shutdown", QString(), QString(), "Wake up Computer", "Standby"};
    for (int row = 0; row < view.topLevelItemCount(); ++row) {
        const QTreeWidgetItem *item = view.topLevelItem(row);
        QCOMPARE(item->text(0), status.at(row));
        QCOMPARE(item->text(1), names.at(row));
        // An icon appears exactly where a name does.
        QCOMPARE(item->icon(1).isNull(), names.at(row).isEmpty());
    }

    job.fillTree(JobData::Triggers, &view);
    // Filling the same view from an empty trigger list leaves no rows, so fillTree replaces rows
    // rather than adding to them.
    QCOMPARE(view.topLevelItemCount(), 0);
}

void TestJobData::fillTreeKeepsTheCurrentRow_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("expected");

    QTest::newRow("stays") << 1 << -1 << 1;
    // The current row is kept by its number: after row 0 is removed, row 1 is current again, now
    // holding what was row 2.
    QTest::newRow("row still exists after a removal") << 1 << 0 << 1;
    // When the current row no longer exists, no row is current.
    QTest::newRow("last row gone") << 2 << 2 << -1;
    QTest::newRow("nothing current") << -1 << -1 << -1;
}

void TestJobData::fillTreeKeepsTheCurrentRow()
{
    QFETCH(int, current);
    QFETCH(int, removed);
    QFETCH(int, expected);

    JobData job;
    for (const char *type : {"Countdown", "CpuUsage", "ProcessState"})
        job.addTrigger(fields({{"Type", type}, {"Enabled", true}}));
    QTreeWidget view;
    view.setColumnCount(2);
    job.fillTree(JobData::Triggers, &view);
    if (current >= 0)
        view.setCurrentItem(view.topLevelItem(current), 1);

    job.removeTrigger(removed);
    job.fillTree(JobData::Triggers, &view);
    QCOMPARE(view.indexOfTopLevelItem(view.currentItem()), expected);
    if (expected >= 0)
        QCOMPARE(view.currentColumn(), 0);
}

void TestJobData::statusTextsUseTheVariousContext()
{
    JobData job;
    job.addTrigger(fields({{"Type", "Countdown"}, {"Enabled", true}}));
    job.addTrigger(fields({{"Type", "Countdown"}, {"Enabled", false}}));

    ContextTranslator translator;
    QCoreApplication::installTranslator(&translator);
    QTreeWidget view;
    // The translator is installed only around fillTree, so only the strings looked up here pass
    // through it.
    job.fillTree(JobData::Triggers, &view, TypeInfo());
    QCoreApplication::removeTranslator(&translator);

    // The status words are looked up in the context Various, and the kind name in TypeInfo.
    QCOMPARE(view.topLevelItem(0)->text(0), QStringLiteral("Various:Enabled"));
    QCOMPARE(view.topLevelItem(1)->text(0), QStringLiteral("Various:Disabled"));
    QCOMPARE(view.topLevelItem(0)->text(1), QStringLiteral("TypeInfo:Countdown"));
}

void TestJobData::failureFieldsRoundTrip_data()
{
    QTest::addColumn<QString>("main");
    QTest::addColumn<bool>("notifies");

    // With no NotifyOnFailure field at all, the job still counts as telling of failures.
    QTest::newRow("none: told") << QString() << true;
    QTest::newRow("told, with a program")
        << "<NotifyOnFailure>true</NotifyOnFailure><OnFailure>/usr/bin/tell me</OnFailure>"
           "<OnFailureArgs>--job \"a &amp; b\" &lt;x&gt;</OnFailureArgs>"
        << true;
    QTest::newRow("not told") << "<NotifyOnFailure>false</NotifyOnFailure>" << false;
    // "0" reads as false, the same as "false".
    QTest::newRow("not told, as a number") << "<NotifyOnFailure>0</NotifyOnFailure>" << false;
}

void TestJobData::failureFieldsRoundTrip()
{
    QFETCH(QString, main);
    QFETCH(bool, notifies);

    JobData job;
    QVERIFY(job.fromXml(QStringLiteral("<Job Name='Backup'><Main>%1</Main></Job>").arg(main)));
    QCOMPARE(job.notifiesOnFailure(), notifies);
    // Written with an old name, as a replace would be sent.
    const std::optional<JobDocument> sent = JobDocument::parse(job.toXml(QStringLiteral("Old")));
    QVERIFY(sent);
    // The text the job was read from, parsed by the service's reader, gives the values to compare
    // with.
    const std::optional<JobDocument> original =
        JobDocument::parse(QStringLiteral("<Job Name='Backup'><Main>%1</Main></Job>").arg(main));
    // Each failure field reaches the service as it was, including escaped quotes, ampersand and
    // angle brackets.
    for (const char *key : {"NotifyOnFailure", "OnFailure", "OnFailureArgs"})
        QCOMPARE(sent->main.value(QLatin1String(key)), original->main.value(QLatin1String(key)));
    JobData back;
    // Reading the parsed document back gives the same answer on failure notice.
    back.fromDocument(*sent);
    QCOMPARE(back.notifiesOnFailure(), notifies);
}

QTEST_MAIN(TestJobData)
#include "TestJobData.moc"
