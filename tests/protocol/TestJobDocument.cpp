/*
 * Tests JobDocument's parse and toXml. Table rows give XML text and the expected name, OldName,
 * Main fields, Stats and item lists, which describe flattens to one line each; rejected rows give
 * text that parse must refuse and a piece of the reason it gives. The writer tests compare toXml
 * with exact text in both layouts and with golden files, and check that parsing what was written
 * gives the same document back.
 */
#include "protocol/JobDocument.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

// Returns an empty string when the file cannot be opened, which goldenDocumentIsStable checks for
// before parsing.
QString readData(const QString &fileName)
{
    // VSL_JOBS_TEST_DATA must be a string literal supplied by the build, since it is joined to "/"
    // by literal concatenation.
    QFile file(QStringLiteral(VSL_JOBS_TEST_DATA "/") + fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Field maps and item lists as one line each, so a table row can say what is expected.
QString describe(const AttributeMap &fields)
{
    QStringList parts;
    // The expected strings list keys in sorted order, Collapsed before Enabled, so the rows rely
    // on the map iterating by key.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        parts << it.key() + QLatin1Char('=') + it.value();
    return parts.join(QLatin1Char(' '));
}

QString describe(const QList<JobDocument::Item> &items)
{
    QStringList parts;
    for (const JobDocument::Item &item : items)
        parts << (item.type.isNull() ? QStringLiteral("(none)") : QLatin1Char('"') + item.type + QLatin1Char('"')) +
                     QLatin1Char('[') + describe(item.fields) + QLatin1Char(']');
    return parts.join(QLatin1Char(' '));
}

} // namespace

// The job document as every program reads and writes it, below any trigger or task.
class TestJobDocument : public QObject
{
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void rejected_data();
    void rejected();
    void largestJobIsAccepted();
    void writesExactly();
    void compactLayoutReadsTheSame();
    void goldenDocumentIsStable_data();
    void goldenDocumentIsStable();
    void writingKeepsWhatWasRead();
};

// In the stats column, "|" alone means that both LastRun and LastResult are empty; in oldName, "-"
// means that no OldName attribute was read.
void TestJobDocument::read_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("hasName");
    QTest::addColumn<QString>("oldName");
    QTest::addColumn<QString>("main");
    QTest::addColumn<QString>("stats");
    QTest::addColumn<QString>("triggers");
    QTest::addColumn<QString>("tasks");

    QTest::newRow("bare") << "<Job Name='Bare'/>"
                          << "Bare" << true << "-"
                          << ""
                          << "|"
                          << ""
                          << "";
    // Without a Name attribute the name falls back to "Unknown Job Name" and hasName is false.
    QTest::newRow("no Name") << "<Job><Main/></Job>"
                             << "Unknown Job Name" << false << "-"
                             << ""
                             << "|"
                             << ""
                             << "";
    // An empty Name still counts as present; the OldName entity is resolved to a plain ampersand.
    QTest::newRow("empty Name, OldName") << "<Job Name='' OldName='Old &amp; gone'/>"
                                         << "" << true << "Old & gone"
                                         << ""
                                         << "|"
                                         << ""
                                         << "";
    // Within Main a repeated child keeps its last value, TRUE over 0, while a second Main element
    // is skipped entirely; values stay text, not booleans.
    QTest::newRow("every Main child, the last of a name")
        << "<Job Name='J'><Main><Enabled>0</Enabled><Collapsed>yes</Collapsed><Enabled>TRUE</Enabled></Main>"
           "<Main><Enabled>ignored</Enabled></Main></Job>"
        << "J" << true << "-"
        << "Collapsed=yes Enabled=TRUE"
        << "|"
        << ""
        << "";
    // Stats keeps the first LastRun, unlike Main, which keeps the last of a name; the unknown
    // Extra child is skipped.
    QTest::newRow("first LastRun and LastResult")
        << "<Job Name='J'><Stats><Extra/><LastResult>2</LastResult><LastRun>2024-03-04T22:00:00</LastRun>"
           "<LastRun>later</LastRun></Stats></Job>"
        << "J" << true << "-"
        << ""
        << "2024-03-04T22:00:00|2"
        << ""
        << "";
    // Only Trigger under TriggerList and Task under TaskList become items, in document order; Note
    // and misplaced items are dropped, and so is the second TriggerList, whose Later never
    // appears.
    QTest::newRow("items in order, foreign children skipped")
        << "<Job Name='J'><TriggerList><Note/><Trigger Type='B'><x>1</x></Trigger><Task Type='T'/>"
           "<Trigger Type='A'/></TriggerList><TaskList><Trigger Type='X'/><Task Type='RunProgram'>"
           "<Path>/bin/true</Path></Task></TaskList><TriggerList><Trigger Type='Later'/></TriggerList></Job>"
        << "J" << true << "-"
        << ""
        << "|"
        << "\"B\"[x=1] \"A\"[]"
        << "\"RunProgram\"[Path=/bin/true]";
    // A Task without Type and one with an empty Type are both kept as items, with different types.
    QTest::newRow("missing and empty Type differ") << "<Job Name='J'><TaskList><Task/><Task Type=''/></TaskList></Job>"
                                                   << "J" << true << "-"
                                                   << ""
                                                   << "|"
                                                   << ""
                                                   << "(none)[] \"\"[]";
    // A field's value is all its inner text: nested tags vanish (a<b>c</b>d gives acd), a lone
    // blank stays, references resolve, CDATA is taken literally and the last Same wins.
    QTest::newRow("field text: nested, blanks, references, CDATA")
        << "<Job Name='J'><TaskList><Task Type='T'><Args>a<b>c</b>d</Args><Blank> </Blank>"
           "<Ref>&lt;&#x41;&amp;</Ref><Data><![CDATA[<x>]]></Data><Same>1</Same><Same>2</Same></Task></TaskList></Job>"
        << "J" << true << "-"
        << ""
        << "|"
        << ""
        << "\"T\"[Args=acd Blank=  Data=<x> Ref=<A& Same=2]";
    // A namespace prefix is kept as part of the field name.
    QTest::newRow("prefixes are part of the name") << "<Job Name='J'><Main><x:Note>1</x:Note></Main></Job>"
                                                   << "J" << true << "-"
                                                   << "x:Note=1"
                                                   << "|"
                                                   << ""
                                                   << "";
}

void TestJobDocument::read()
{
    QFETCH(QString, text);
    const std::optional<JobDocument> document = JobDocument::parse(text);
    QVERIFY(document);
    QTEST(document->name, "name");
    QTEST(document->hasName, "hasName");
    // Substitutes "-" when hasOldName is false, so a missing OldName and an empty one compare
    // differently.
    QTEST(document->hasOldName ? document->oldName : QStringLiteral("-"), "oldName");
    QTEST(describe(document->main), "main");
    QTEST(document->lastRun + QLatin1Char('|') + document->lastResult, "stats");
    QTEST(describe(document->triggers), "triggers");
    QTEST(describe(document->tasks), "tasks");
}

// The error column is a piece that the reason must contain, not the full message.
void TestJobDocument::rejected_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");

    QTest::newRow("empty") << ""
                           << "not well-formed";
    QTest::newRow("plain text") << "Nightly"
                                << "not well-formed";
    // An unclosed document is reported with the line of the error.
    QTest::newRow("unclosed") << "<Job Name='J'><Main>"
                              << "not well-formed XML (line 1";
    QTest::newRow("other root") << "<Settings/>"
                                << "the top element is <Settings>";
    // Well-formedness is checked before the root name, so this reason names no element.
    QTest::newRow("other root, not well-formed") << "<Settings>"
                                                 << "not well-formed";
    // The root name is case-sensitive: job is named as the wrong top element.
    QTest::newRow("lower-case root") << "<job Name='J'/>"
                                     << "<job>";
    QTest::newRow("two roots") << "<Job Name='J'/><Job Name='K'/>"
                               << "not well-formed";
    QTest::newRow("bad entity") << "<Job Name='J&bogus;'/>"
                                << "not well-formed";
    // A DOCTYPE is refused even when the rest is a valid job.
    QTest::newRow("document type") << "<!DOCTYPE Job><Job Name='J'/>"
                                   << "document type declaration";
    // Seventy attributes on the root, above the limit of 64 that the message names.
    QString crowded = QStringLiteral("<Job");
    for (int i = 0; i < 70; ++i)
        crowded += QStringLiteral(" a%1='1'").arg(i);
    QTest::newRow("too many attributes") << crowded + QStringLiteral("/>") << "more than 64 attributes";

    // A job beyond any real one: refused as a whole, never cut.
    const auto tasks = [](int count, const QString &fields) {
        QString list;
        for (int i = 0; i < count; ++i)
            list += QStringLiteral("<Task Type='Standby'>%1</Task>").arg(fields);
        return QStringLiteral("<Job Name='J'><TaskList>%1</TaskList></Job>").arg(list);
    };
    // One task over MaxItems; the message states the limit for triggers and tasks alike.
    QTest::newRow("too many tasks") << tasks(int(JobDocument::MaxItems) + 1, QString()) << "at most 10000 of each";
    QString manyFields;
    // The loop runs MaxFieldsPerItem + 1 times, one field too many; the task is named by its index
    // from zero.
    for (int i = 0; i <= int(JobDocument::MaxFieldsPerItem); ++i)
        manyFields += QStringLiteral("<F%1/>").arg(i);
    QTest::newRow("too many fields") << tasks(1, manyFields) << "task 0 has 257 fields";
    // The reason names the field, the task index and the actual length, here 70000.
    QTest::newRow("field too long") << tasks(1, QStringLiteral("<Args>%1</Args>").arg(QString(70'000, QLatin1Char('a'))))
                                    << "the field Args of task 0 is 70000 characters long";
    QTest::newRow("name too long") << QStringLiteral("<Job Name='%1'/>").arg(QString(70'000, QLatin1Char('n')))
                                   << "name is longer than";
    // The comment alone fills MaxTextLength and the markup around it adds 27 more characters, so
    // even comment text counts toward the total length.
    QTest::newRow("text too long") << QStringLiteral("<Job Name='J'><!--%1--></Job>")
                                          .arg(QString(JobDocument::MaxTextLength, QLatin1Char('c')))
                                   << "a job document may have";
}

// Exactly MaxItems tasks, each with a 100-character field, must still parse: the counterpart of
// the too-many-tasks row.
void TestJobDocument::largestJobIsAccepted()
{
    QString list;
    for (qsizetype i = 0; i < JobDocument::MaxItems; ++i)
        list += QStringLiteral("<Task Type='Standby'><Note>%1</Note></Task>").arg(QString(100, QLatin1Char('x')));
    const auto document = JobDocument::parse(QStringLiteral("<Job Name='J'><TaskList>%1</TaskList></Job>").arg(list));
    QVERIFY(document);
    QCOMPARE(document->tasks.size(), JobDocument::MaxItems);
}

void TestJobDocument::rejected()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    QString why;
    // The reason is only asked for here; parsing again without it must fail just the same.
    QVERIFY(!JobDocument::parse(text, &why));
    // On failure, prints the actual reason.
    QVERIFY2(why.contains(error), qPrintable(why));
    QVERIFY(!JobDocument::parse(text));
}

void TestJobDocument::writesExactly()
{
    JobDocument document;
    document.name = QStringLiteral("A & 'B'");
    document.hasOldName = true;
    document.oldName = QStringLiteral("<old>");
    // Inserted out of order; the writer emits Main fields sorted by name, as the expected text
    // shows.
    document.main = {{QStringLiteral("RunTasksInOrder"), QStringLiteral("false")},
                     {QStringLiteral("Enabled"), QStringLiteral("true")},
                     {QStringLiteral("Collapsed"), QStringLiteral("1")}};
    document.lastRun = QStringLiteral("2024-03-04T22:00:00");
    document.lastResult = QStringLiteral("1");
    // The second trigger has a null type and no fields and must be written as a bare <Trigger/>
    // without a Type attribute.
    document.triggers = {{QStringLiteral("Countdown"),
                          {{QStringLiteral("Seconds"), QStringLiteral("30")},
                           {QStringLiteral("Start"), QString()},
                           {QStringLiteral("Note"), QStringLiteral("tab\there")}}},
                         {QString(), {}}};
    document.tasks = {{QStringLiteral("Standby"), {}}};

    // One space of indentation per level; & and ' in attribute values become &amp; and &apos;, the
    // tab in Note becomes &#9;, and an empty field is a self-closing element.
    const QString indented = QStringLiteral("<Job Name=\"A &amp; &apos;B&apos;\" OldName=\"&lt;old&gt;\">\n"
                                            " <Main>\n"
                                            "  <Collapsed>1</Collapsed>\n"
                                            "  <Enabled>true</Enabled>\n"
                                            "  <RunTasksInOrder>false</RunTasksInOrder>\n"
                                            " </Main>\n"
                                            " <Stats>\n"
                                            "  <LastRun>2024-03-04T22:00:00</LastRun>\n"
                                            "  <LastResult>1</LastResult>\n"
                                            " </Stats>\n"
                                            " <TriggerList>\n"
                                            "  <Trigger Type=\"Countdown\">\n"
                                            "   <Note>tab&#9;here</Note>\n"
                                            "   <Seconds>30</Seconds>\n"
                                            "   <Start/>\n"
                                            "  </Trigger>\n"
                                            "  <Trigger/>\n"
                                            " </TriggerList>\n"
                                            " <TaskList>\n"
                                            "  <Task Type=\"Standby\"/>\n"
                                            " </TaskList>\n"
                                            "</Job>\n");
    QCOMPARE(document.toXml(), indented);
    QString compact = indented;
    // Removes only a newline and the spaces after it, so spaces inside values survive; the compact
    // form therefore has no trailing newline.
    compact.remove(QRegularExpression(QStringLiteral("\n *")));
    QCOMPARE(document.toXml(JobDocument::Layout::Compact), compact);

    // What the service keeps of a job that never ran and has nothing more.
    JobDocument plain;
    plain.name = QStringLiteral("P");
    // LastRun is written even when empty, while LastResult and OldName are left out when they have
    // no value.
    QCOMPARE(plain.toXml(), QStringLiteral("<Job Name=\"P\">\n <Main/>\n <Stats>\n  <LastRun/>\n </Stats>\n"
                                           " <TriggerList/>\n <TaskList/>\n</Job>\n"));
}

void TestJobDocument::compactLayoutReadsTheSame()
{
    // Parses a data file, writes it compactly and reparses, comparing indented output so every
    // written field takes part.
    const std::optional<JobDocument> nightly = JobDocument::parse(readData(QStringLiteral("NightlyAsSent.xml")));
    QVERIFY(nightly);
    const QString compact = nightly->toXml(JobDocument::Layout::Compact);
    QVERIFY(!compact.contains(QLatin1Char('\n')));
    const std::optional<JobDocument> back = JobDocument::parse(compact);
    QVERIFY(back);
    QCOMPARE(back->toXml(), nightly->toXml());
}

void TestJobDocument::goldenDocumentIsStable_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("as the service writes it") << QStringLiteral("Nightly.xml");
}

void TestJobDocument::goldenDocumentIsStable()
{
    QFETCH(QString, fileName);
    const QString golden = readData(fileName);
    // A missing or unreadable file fails here on its own line rather than later as a parse error.
    QVERIFY(!golden.isEmpty());
    const std::optional<JobDocument> document = JobDocument::parse(golden);
    QVERIFY(document);
    // Parsing and writing must reproduce the file character for character, indentation and field
    // order included.
    QCOMPARE(document->toXml(), golden);
}

void TestJobDocument::writingKeepsWhatWasRead()
{
    // Everything a reader takes comes back from what the writer wrote, escapes included.
    const QString value = QStringLiteral("line one\nline two\ttab\r ]]> & <tag/> \"' \u00b4x\u00b4 \U0001F600");
    JobDocument document;
    document.name = value;
    document.hasOldName = true;
    document.oldName = value;
    document.main.insert(QStringLiteral("Custom"), value);
    document.lastRun = QStringLiteral("2024-03-04T22:00:00");
    document.lastResult = QStringLiteral("3");
    document.triggers.append({value, {{QStringLiteral("Note"), value}}});
    // An empty but not null task type, and a field whose value is a null QString, which must read
    // back as an empty field.
    document.tasks.append(
        {QStringLiteral(""), {{QStringLiteral("Args"), value}, {QStringLiteral("Empty"), QString()}}});

    for (const JobDocument::Layout layout : {JobDocument::Layout::Indented, JobDocument::Layout::Compact}) {
        const std::optional<JobDocument> back = JobDocument::parse(document.toXml(layout));
        QVERIFY(back);
        QCOMPARE(back->name, value);
        QVERIFY(back->hasOldName);
        QCOMPARE(back->oldName, value);
        QCOMPARE(back->main, document.main);
        QCOMPARE(back->lastRun, document.lastRun);
        QCOMPARE(back->lastResult, document.lastResult);
        QCOMPARE(describe(back->triggers), describe(document.triggers));
        QCOMPARE(describe(back->tasks), describe(document.tasks));
        // Writing what was read gives the same text again, so a second trip changes nothing.
        QCOMPARE(back->toXml(layout), document.toXml(layout));
    }
}

QTEST_GUILESS_MAIN(TestJobDocument)
#include "TestJobDocument.moc"
