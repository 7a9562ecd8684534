/*
 * Checks the request text: the exact text RequestBuilder produces for each request type, and what
 * Request::read makes of any input. It covers lenient numbers, and it refuses input that is not
 * well-formed, has several roots, a document type or too deep a nesting. The Job text taken from
 * Create and Replace requests, and the UpdateSettings block, are each compared with a DOM-based
 * reading of the same message, kept here as the reference that Request::read must match. The
 * describe helper prints a settings change so that no block, "none", differs from an empty block,
 * "". The file also checks PasswordDigest.
 */
#include "common/ValueEncoding.h"
#include "protocol/JobDocument.h"
#include "protocol/PasswordDigest.h"
#include "protocol/Request.h"
#include "protocol/RequestBuilder.h"
#include "protocol/XmlLimits.h"

#include <QDomDocument>
#include <QRegularExpression>
#include <QTest>
#include <QTextStream>

namespace {

QString describe(const std::optional<SettingsChange> &change)
{
    // An absent change prints "none" and a present but empty one prints nothing, so the rows can
    // tell a missing Data block from an empty one.
    if (!change)
        return QStringLiteral("none");
    QStringList parts;
    const auto truth = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    // Fields are listed only when set, in one fixed order, so equal changes always print the same.
    if (change->bandwidthKbit)
        parts << QStringLiteral("Bandwidth=%1").arg(*change->bandwidthKbit);
    if (change->debug)
        parts << QStringLiteral("Debug=") + truth(*change->debug);
    if (change->allowRemoteAccess)
        parts << QStringLiteral("AllowRemoteAccess=") + truth(*change->allowRemoteAccess);
    if (change->portTcp)
        parts << QStringLiteral("PortTCP=%1").arg(*change->portTcp);
    if (change->accessHash)
        parts << QStringLiteral("AccessHash='%1'").arg(*change->accessHash);
    if (change->clearLogFile)
        parts << QStringLiteral("ClearLogFile=") + truth(*change->clearLogFile);
    if (change->keepLogDays)
        parts << QStringLiteral("KeepLogDays=%1").arg(*change->keepLogDays);
    if (change->metricsFile)
        parts << QStringLiteral("MetricsFile='%1'").arg(*change->metricsFile);
    return parts.join(QLatin1Char(' '));
}

// How the service read an UpdateSettings block through a DOM before: the reading the
// request reader must keep.
std::optional<SettingsChange> settingsAsTheDomReadThem(const QString &message)
{
    QString data = message;
    // Every Request start or end tag anywhere in the text is removed, not only the outer one, so
    // Data must then be the only root. Stray text or a second Data block makes setContent fail or
    // the root differ.
    data.remove(QRegularExpression(QStringLiteral("<\\/?Request[^>]*>")));
    QDomDocument doc;
    // The limits check runs on the text after the tags are removed. Removing them can close a
    // CDATA section early and expose markup that was hidden inside it.
    if (!XmlLimits::withinLimits(data) || !doc.setContent(data) ||
        doc.documentElement().tagName() != QLatin1String("Data"))
        return std::nullopt;
    const QDomElement root = doc.documentElement();
    SettingsChange change;
    // firstChildElement takes only direct children, and only the first of each name, so later
    // duplicates and elements nested in unknown ones are ignored.
    const auto child = [&root](const char *name) { return root.firstChildElement(QLatin1String(name)); };
    if (!child("Bandwidth").isNull())
        change.bandwidthKbit = ValueEncoding::readInt(child("Bandwidth").text());
    if (!child("Debug").isNull())
        change.debug = ValueEncoding::readBool(child("Debug").text());
    if (!child("AllowRemoteAccess").isNull())
        change.allowRemoteAccess = ValueEncoding::readBool(child("AllowRemoteAccess").text());
    if (!child("PortTCP").isNull()) {
        bool ok = false;
        // Blanks are trimmed before converting. If the first PortTCP is not a number, later ones
        // are not looked at, and the port stays unset.
        const int port = child("PortTCP").text().trimmed().toInt(&ok);
        if (ok)
            change.portTcp = port;
    }
    if (!child("AccessHash").isNull())
        change.accessHash = child("AccessHash").text();
    if (!child("ClearLogFile").isNull())
        change.clearLogFile = ValueEncoding::readBool(child("ClearLogFile").text());
    if (!child("KeepLogDays").isNull()) {
        bool ok = false;
        const int days = child("KeepLogDays").text().trimmed().toInt(&ok);
        if (ok)
            change.keepLogDays = days;
    }
    if (!child("MetricsFile").isNull())
        change.metricsFile = child("MetricsFile").text();
    return change;
}

// The Job child of a request as a DOM wrote it back before.
QString jobAsTheDomWroteIt(const QString &message)
{
    QDomDocument doc;
    // A failed parse is not checked, since a null document has no Job child and gives an empty
    // result.
    doc.setContent(message);
    // Only a direct Job child of the root is taken, so a Job nested deeper gives an empty result.
    const QDomElement job = doc.documentElement().firstChildElement(QStringLiteral("Job"));
    if (job.isNull())
        return {};
    QString text;
    QTextStream stream(&text);
    // An indent of -1 writes the element without added whitespace.
    job.save(stream, -1);
    stream.flush();
    return text;
}

QString nested(int depth)
{
    // For example, depth 2 gives "<a><a></a></a>". Rows use depths of 100 and 200 to pass the
    // nesting limit.
    return QStringLiteral("<a>").repeated(depth) + QStringLiteral("</a>").repeated(depth);
}

} // namespace

// Requests: the exact text every client sends, and what the service reads from any text.
class TestRequests : public QObject
{
    Q_OBJECT

private slots:
    void builtExactly_data();
    void builtExactly();
    void jobRequestsCarryTheDocument();
    void read_data();
    void read();
    void jobTextReadsAsBefore_data();
    void jobTextReadsAsBefore();
    void settingsBlock_data();
    void settingsBlock();
    void passwordDigest();
};

void TestRequests::builtExactly_data()
{
    QTest::addColumn<QString>("built");
    QTest::addColumn<QString>("expected");

    // Request attributes are single-quoted, unlike the double quotes of the job list. The hash is
    // the password's digest, in the form PasswordDigest returns it.
    QTest::newRow("authorization") << RequestBuilder::authorization(PasswordDigest::of(QStringLiteral("secret")))
                                   << "<Request Type='Authorization' Hash='e53e230f35ee1f058832fec639bce320e95a6ebf'/>";
    QTest::newRow("refresh") << RequestBuilder::refresh(250) << "<Request Type='Refresh' Rate='250'/>";
    // A Sub of -1 is written as it is.
    QTest::newRow("edit") << RequestBuilder::edit(3, -1) << "<Request Type='Edit' Top='3' Sub='-1'/>";
    QTest::newRow("start") << RequestBuilder::start(0, 2) << "<Request Type='Start' Top='0' Sub='2'/>";
    QTest::newRow("stop") << RequestBuilder::stop(1, -1) << "<Request Type='Stop' Top='1' Sub='-1'/>";
    QTest::newRow("toggle") << RequestBuilder::toggleStatus(12, 0) << "<Request Type='ToggleStatus' Top='12' Sub='0'/>";
    QTest::newRow("remove") << RequestBuilder::remove(0, -1) << "<Request Type='Remove' Top='0' Sub='-1'/>";
    // With single-quoted attributes, the apostrophe has to be escaped as &apos;.
    QTest::newRow("client info, escaped")
        << RequestBuilder::clientInfo(QStringLiteral("O'Brien"), QStringLiteral("<pc> & co"))
        << "<Request Type='ClientInfo' User='O&apos;Brien' Host='&lt;pc&gt; &amp; co'/>";
    // The Program attribute appears only when a program is passed.
    QTest::newRow("client info with its program")
        << RequestBuilder::clientInfo(QStringLiteral("u"), QStringLiteral("h"), QStringLiteral("it's"))
        << "<Request Type='ClientInfo' User='u' Host='h' Program='it&apos;s'/>";
    QTest::newRow("process list") << RequestBuilder::refreshProcList() << "<Request Type='RefreshProcList'/>";
    QTest::newRow("settings") << RequestBuilder::settings() << "<Request Type='Settings'/>";
    // A change with nothing set still writes an empty Data element.
    QTest::newRow("update, nothing") << RequestBuilder::updateSettings({})
                                     << "<Request Type='UpdateSettings'><Data></Data></Request>";
    SettingsChange every;
    every.bandwidthKbit = 100000;
    every.debug = false;
    every.allowRemoteAccess = true;
    every.portTcp = 5000;
    every.accessHash = QStringLiteral("a'b");
    every.clearLogFile = true;
    every.keepLogDays = 0;
    every.metricsFile = QStringLiteral("/srv/m&m.prom");
    // Elements follow a fixed order whatever order they were set in. A set false or 0 is still
    // written, since being set is what counts.
    QTest::newRow("update, every element")
        << RequestBuilder::updateSettings(every)
        << "<Request Type='UpdateSettings'><Data><Bandwidth>100000</Bandwidth><Debug>false</Debug>"
           "<AllowRemoteAccess>true</AllowRemoteAccess><PortTCP>5000</PortTCP><AccessHash>a&apos;b</AccessHash>"
           "<ClearLogFile>true</ClearLogFile><KeepLogDays>0</KeepLogDays>"
           "<MetricsFile>/srv/m&amp;m.prom</MetricsFile></Data></Request>";
    // A set but empty hash writes an empty AccessHash element, which the reader takes as removing
    // the password.
    SettingsChange removal;
    removal.accessHash = QString();
    removal.allowRemoteAccess = false;
    QTest::newRow("update, password removed")
        << RequestBuilder::updateSettings(removal)
        << "<Request Type='UpdateSettings'><Data><AllowRemoteAccess>false</AllowRemoteAccess>"
           "<AccessHash></AccessHash></Data></Request>";
}

void TestRequests::builtExactly()
{
    QFETCH(QString, built);
    QFETCH(QString, expected);
    QCOMPARE(built, expected);
}

void TestRequests::jobRequestsCarryTheDocument()
{
    JobDocument job;
    job.name = QStringLiteral("It's <new>");
    // OldName is set on the document but does not appear in the Create text below.
    job.hasOldName = true;
    job.oldName = QStringLiteral("stale");
    job.main.insert(QStringLiteral("Enabled"), QStringLiteral("true"));
    job.tasks.append({QStringLiteral("RunProgram"), {{QStringLiteral("Args"), QStringLiteral("-c 'a && b'")}}});

    const QString create = RequestBuilder::create(job);
    // The job's own attributes are double-quoted inside the single-quoted request. Empty Stats,
    // TriggerList and TaskList elements are written even though the document set none.
    QCOMPARE(create, QStringLiteral("<Request Type='Create'><Job Name=\"It&apos;s &lt;new&gt;\"><Main><Enabled>true"
                                    "</Enabled></Main><Stats><LastRun/></Stats><TriggerList/><TaskList>"
                                    "<Task Type=\"RunProgram\"><Args>-c &apos;a &amp;&amp; b&apos;</Args></Task>"
                                    "</TaskList></Job></Request>"));
    // Replace takes its OldName from the argument, not from the document's oldName.
    const QString replace = RequestBuilder::replace(job, QStringLiteral("Old 'one'"));
    QVERIFY(replace.startsWith(QStringLiteral("<Request Type='Replace'><Job Name=\"It&apos;s &lt;new&gt;\" "
                                              "OldName=\"Old &apos;one&apos;\"><Main>")));

    // What the service makes of them.
    std::optional<Request> request = Request::read(create);
    QVERIFY(request);
    std::optional<JobDocument> sent = JobDocument::parse(request->jobText);
    QVERIFY(sent);
    QVERIFY(!sent->hasOldName);
    QCOMPARE(sent->name, job.name);
    // The task's field with quotes and ampersands survives the escaping unchanged.
    QCOMPARE(sent->tasks.value(0).fields, job.tasks.value(0).fields);
    request = Request::read(replace);
    QVERIFY(request);
    sent = JobDocument::parse(request->jobText);
    QVERIFY(sent);
    QCOMPARE(sent->oldName, QStringLiteral("Old 'one'"));
}

void TestRequests::read_data()
{
    QTest::addColumn<QString>("message");
    // "type top sub user host hash", or "ignored".
    QTest::addColumn<QString>("read");

    // Absent user, host and hash show as empty fields between the pipes.
    QTest::newRow("built start") << RequestBuilder::start(4, 1) << "Start 4 1 ||";
    // The pipes make a blank inside the user visible.
    QTest::newRow("built client info") << RequestBuilder::clientInfo(QStringLiteral("a b"), QStringLiteral("h'"))
                                       << "ClientInfo 0 0 a b|h'|";
    QTest::newRow("built client info with its program")
        << RequestBuilder::clientInfo(QStringLiteral("a"), QStringLiteral("h"), QStringLiteral("vestrelctl"))
        << "ClientInfo 0 0 a|h| program=vestrelctl";
    // The hash is passed through as given, not digested again, and the ampersand is escaped and
    // unescaped.
    QTest::newRow("built authorization") << RequestBuilder::authorization(QStringLiteral("x&y"))
                                         << "Authorization 0 0 ||x&y";
    // Blanks around a number are accepted, and a Sub that is not a number reads as 0.
    QTest::newRow("numbers leniently") << "<Request Type='Edit' Top=' 7 ' Sub='x'/>"
                                       << "Edit 7 0 ||";
    // A Top too large for an int reads as 0, while a negative Sub is kept.
    QTest::newRow("number too large") << "<Request Type='Edit' Top='99999999999' Sub='-2'/>"
                                      << "Edit 0 -2 ||";
    QTest::newRow("declaration, comment") << "<?xml version='1.0'?><!-- hi --><Request Type='Refresh'/>"
                                          << "Refresh 0 0 ||";
    // The type is kept in its own case and is not checked against known types.
    QTest::newRow("type as it is") << "<Request Type='refresh'/>"
                                   << "refresh 0 0 ||";
    // An empty Type is accepted, but a missing one, two rows below, is not.
    QTest::newRow("empty type") << "<Request Type=''/>"
                                << " 0 0 ||";
    QTest::newRow("null") << QString() << "ignored";
    QTest::newRow("empty") << ""
                           << "ignored";
    QTest::newRow("not XML") << "not xml at all <"
                             << "ignored";
    QTest::newRow("other root") << "<Other Type='Settings'/>"
                                << "ignored";
    QTest::newRow("no Type") << "<Request/>"
                             << "ignored";
    // The whole text must be one well-formed document, so trailing text, a second root or an
    // unclosed element make the request ignored.
    QTest::newRow("garbage after the root") << "<Request Type='Settings'/>x"
                                            << "ignored";
    QTest::newRow("two roots") << "<Request Type='Settings'/><Request Type='Settings'/>"
                               << "ignored";
    QTest::newRow("broken inside") << "<Request Type='Create'><Job Name='a'></Request>"
                                   << "ignored";
    // Two hundred nested elements inside the root exceed the nesting limit.
    QTest::newRow("too deep") << QStringLiteral("<Request Type='Refresh'>%1</Request>").arg(nested(200)) << "ignored";
    // A document type declaration makes the request ignored.
    QTest::newRow("document type") << "<!DOCTYPE Request><Request Type='Settings'/>"
                                   << "ignored";
}

void TestRequests::read()
{
    QFETCH(QString, message);
    const std::optional<Request> request = Request::read(message);
    // The program is appended only when non-empty, so rows without a program keep the short form.
    const QString read = !request ? QStringLiteral("ignored")
                                  : QStringLiteral("%1 %2 %3 %4|%5|%6")
                                        .arg(request->type)
                                        .arg(request->top)
                                        .arg(request->sub)
                                        .arg(request->user, request->host, request->hash) +
                             (request && !request->program.isEmpty() ? QStringLiteral(" program=") + request->program
                                                                     : QString());
    QTEST(read, "read");
}

void TestRequests::jobTextReadsAsBefore_data()
{
    QTest::addColumn<QString>("message");

    QTest::newRow("plain")
        << "<Request Type='Create'><Job Name='A'><Main><Enabled>true</Enabled></Main></Job></Request>";
    // The first Job element among the children is taken, even after other elements and text, and
    // the later Job C is ignored.
    QTest::newRow("first Job child, not the first child")
        << "<Request Type='Replace'><Note/>text<Job Name='B' OldName='A'><TaskList><Task Type='X'/></TaskList></Job>"
           "<Job Name='C'/></Request>";
    // Fields made only of blanks, a newline or a blank CDATA section must read as the DOM reading
    // makes them.
    QTest::newRow("blank fields read as empty")
        << "<Request Type='Create'><Job Name='A'><TaskList><Task Type='RunProgram'><Args> </Args><WDir>\n</WDir>"
           "<Path> /bin/x </Path><Note><![CDATA[ ]]></Note></Task></TaskList></Job></Request>";
    // Character references for tab, newline and carriage return in the attribute and in text must
    // come out as the DOM gives them.
    QTest::newRow("escapes and references")
        << "<Request Type='Create'><Job Name='a&#9;b&#10;&apos;&lt;&amp;'><TaskList><Task Type='T'>"
           "<Args>x&#13;y&#9;z ]]&gt; &quot;</Args></Task></TaskList></Job></Request>";
    // A field with nested elements must give the same text as the DOM reading.
    QTest::newRow("nested field text")
        << "<Request Type='Create'><Job Name='A'><TaskList><Task Type='T'><Args>a<b>c<d/></b>e</Args></Task>"
           "</TaskList></Job></Request>";
    // A request without a Job child is still read, with empty job text.
    QTest::newRow("no Job") << "<Request Type='Create'><Jobs/></Request>";
    QTest::newRow("Job deeper down") << "<Request Type='Create'><x><Job Name='A'/></x></Request>";
}

void TestRequests::jobTextReadsAsBefore()
{
    QFETCH(QString, message);
    const std::optional<Request> request = Request::read(message);
    QVERIFY(request);
    const QString before = jobAsTheDomWroteIt(message);
    // Both readings must agree on whether there is a job at all.
    QCOMPARE(request->jobText.isEmpty(), before.isEmpty());
    if (before.isEmpty())
        return;
    // The registry reads the same job from either text.
    const std::optional<JobDocument> now = JobDocument::parse(request->jobText);
    const std::optional<JobDocument> then = JobDocument::parse(before);
    QVERIFY(now);
    QVERIFY(then);
    // Both texts are parsed and written again before comparing, so the extracted text need not
    // match character for character.
    QCOMPARE(now->toXml(), then->toXml());
    QCOMPARE(now->hasOldName, then->hasOldName);
    QCOMPARE(now->oldName, then->oldName);
}

void TestRequests::settingsBlock_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("settings");

    const QString update = QStringLiteral("<Request Type='UpdateSettings'><Data>%1</Data></Request>");
    QTest::newRow("every element") << update.arg("<Bandwidth>5000</Bandwidth><Debug>false</Debug>"
                                                 "<AllowRemoteAccess>true</AllowRemoteAccess><PortTCP>6000</PortTCP>"
                                                 "<AccessHash>abc</AccessHash><ClearLogFile>true</ClearLogFile>")
                                   << "Bandwidth=5000 Debug=false AllowRemoteAccess=true PortTCP=6000 AccessHash='abc' "
                                      "ClearLogFile=true";
    // "1" counts as true.
    QTest::newRow("only what is there") << update.arg("<ClearLogFile>1</ClearLogFile>") << "ClearLogFile=true";
    QTest::newRow("nothing") << update.arg("") << "";
    // Numbers are trimmed, booleans ignore case, and "yes" reads as true.
    QTest::newRow("lenient values")
        << update.arg("<Bandwidth> 12 </Bandwidth><AllowRemoteAccess>FALSE</AllowRemoteAccess><PortTCP> 5000 </PortTCP>"
                      "<ClearLogFile>yes</ClearLogFile>")
        << "Bandwidth=12 AllowRemoteAccess=false PortTCP=5000 ClearLogFile=true";
    // Bandwidth falls back to 0, while PortTCP and KeepLogDays that are not numbers are left
    // unset.
    QTest::newRow("no numbers") << update.arg("<Bandwidth>lots</Bandwidth><PortTCP>x</PortTCP><KeepLogDays>x</KeepLogDays>")
                                << "Bandwidth=0";
    QTest::newRow("keep logs, the first counts") << update.arg("<KeepLogDays> 30 </KeepLogDays><KeepLogDays>7</KeepLogDays>")
                                                 << "KeepLogDays=30";
    QTest::newRow("the first of a name counts")
        << update.arg("<PortTCP>x</PortTCP><PortTCP>7000</PortTCP><AccessHash>a</AccessHash><AccessHash>b</AccessHash>")
        << "AccessHash='a'";
    QTest::newRow("blank hash removes the password") << update.arg("<AccessHash> </AccessHash>") << "AccessHash=''";
    // Empty boolean elements are present, so they read as false instead of being left out.
    QTest::newRow("empty booleans") << update.arg("<AllowRemoteAccess/><ClearLogFile></ClearLogFile>")
                                    << "AllowRemoteAccess=false ClearLogFile=false";
    // CDATA, plain text and nested text are joined untrimmed, which gives " x y ".
    QTest::newRow("hash from CDATA and nested text")
        << update.arg("<AccessHash><![CDATA[ ]]>x<i> y </i> </AccessHash>") << "AccessHash=' x y '";
    QTest::newRow("metrics file, the first counts")
        << update.arg("<MetricsFile>/var/lib/node exporter/v.prom</MetricsFile><MetricsFile>/x</MetricsFile>")
        << "MetricsFile='/var/lib/node exporter/v.prom'";
    QTest::newRow("metrics file off") << update.arg("<MetricsFile/>") << "MetricsFile=''";
    QTest::newRow("unknown elements skipped") << update.arg("<Extra><PortTCP>1</PortTCP></Extra>") << "";
    // Without a Data element there is no block at all, which prints as "none".
    QTest::newRow("other root") << "<Request Type='UpdateSettings'><Settings/></Request>"
                                << "none";
    // Text or a second Data block beside the block discards the whole block.
    QTest::newRow("text beside the block") << "<Request Type='UpdateSettings'>junk<Data/></Request>"
                                           << "none";
    QTest::newRow("two blocks") << "<Request Type='UpdateSettings'><Data/><Data/></Request>"
                                << "none";
    // The tags go wherever they stand, also inside the block.
    QTest::newRow("tags inside") << update.arg("<AccessHash>a<Request Type='x'/>b</AccessHash>") << "AccessHash='ab'";
    // Removing "<Request>" turns "]]<Request>>" into "]]>", which ends the CDATA section early.
    // The hundred nested elements then become markup beyond the limits, so there is no block.
    QTest::newRow("markup revealed beyond the limits")
        << QStringLiteral("<Request Type='UpdateSettings'><Data><![CDATA[ ]]<Request>>%1]]></Data></Request>")
               .arg(nested(100))
        << "none";
}

void TestRequests::settingsBlock()
{
    QFETCH(QString, message);
    const std::optional<Request> request = Request::read(message);
    QVERIFY(request);
    QTEST(describe(request->settings), "settings");
    // Every row must also match the DOM reading of the same message.
    QCOMPARE(describe(request->settings), describe(settingsAsTheDomReadThem(message)));

    // Only an UpdateSettings carries a block.
    QString other = message;
    // With the type changed to Settings, the same Data block is present but not read.
    other.replace(QStringLiteral("'UpdateSettings'"), QStringLiteral("'Settings'"));
    const std::optional<Request> notAnUpdate = Request::read(other);
    QVERIFY(notAnUpdate);
    QVERIFY(!notAnUpdate->settings);
}

void TestRequests::passwordDigest()
{
    // SHA-1 of the UTF-8 bytes, 40 lower-case hex digits.
    QCOMPARE(PasswordDigest::of(QStringLiteral("secret")), QStringLiteral("e53e230f35ee1f058832fec639bce320e95a6ebf"));
    QCOMPARE(PasswordDigest::of(QString()), QStringLiteral("da65b2d789c8e4755ffccaefdd482ef14ac16e40"));
    // UTF-8, not Latin-1: the same password gives the same digest on every machine.
    QCOMPARE(PasswordDigest::of(QString::fromUtf8("\xC3\xA4")),
             QStringLiteral("961fa22f61a56e19f3f5f8867901ac8cf5e6d11f"));
}

QTEST_GUILESS_MAIN(TestRequests)
#include "TestRequests.moc"
