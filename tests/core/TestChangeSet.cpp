/*
 * Checks the Apply request, built from Create, Replace and Remove parts by the helpers below,
 * against a Core that init fills with jobs A, B and C. apply wraps the parts in a Request, handles
 * it with a client identity that carries a claim, and reads the single answer back as an
 * ApplyMessages::Answer, or nothing if the request does not parse or the answer count is not one.
 * One test applies a good set and checks the order, the contents and the single log line. The
 * other adds one bad part to good ones and checks that the registry and the log stay as they were.
 */
#include "base/EventLog.h"
#include "core/ClientIdentity.h"
#include "core/Core.h"
#include "core/RequestHandler.h"
#include "jobs/JobRegistry.h"
#include "protocol/ApplyMessages.h"
#include "protocol/Request.h"

#include "CoreFixture.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// An enabled job with one RunProgram task; only the program path differs between the jobs the
// tests compare.
QString job(const QString &name, const QString &program = QStringLiteral("/bin/true"))
{
    return QStringLiteral("<Job Name='%1'><Main><Enabled>true</Enabled></Main><TaskList><Task Type='RunProgram'>"
                          "<Enabled>true</Enabled><UnlimitedUse>true</UnlimitedUse><Path>%2</Path></Task>"
                          "</TaskList></Job>")
        .arg(name, program);
}

QString create(const QString &document)
{
    return QStringLiteral("<Create>%1</Create>").arg(document);
}

QString replace(const QString &document)
{
    return QStringLiteral("<Replace>%1</Replace>").arg(document);
}

QString remove(const QString &name)
{
    // Remove names the job by attribute only and carries no document.
    return QStringLiteral("<Remove Name='%1'/>").arg(name);
}

} // namespace

// A set of changes at the service: checked whole before any of it is made, then made
// whole and logged as one line naming who made it.
class TestChangeSet : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        EventLog::instance().reset();
        m_dir = std::make_unique<QTemporaryDir>();
        m_core = CoreFixture::create(m_dir->filePath(QStringLiteral("data")));
        QVERIFY(m_core->startUp());
        // Created directly, not through Apply, so no change-set line exists before a test starts.
        for (const QString &name : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
            QVERIFY(m_core->jobRegistry().create(job(name)));
    }
    void cleanup()
    {
        m_core.reset();
        m_dir.reset();
    }

    void wholeSetIsAppliedAndLoggedOnce();
    void oneBadPartChangesNothing_data();
    void oneBadPartChangesNothing();

private:
    std::optional<ApplyMessages::Answer> apply(const QString &changes)
    {
        const std::optional<Request> request =
            Request::read(QStringLiteral("<Request Type='Apply'>%1</Request>").arg(changes));
        if (!request)
            return std::nullopt;
        ClientIdentity client;
        // The claim appears in the change-set line, which the first test checks.
        client.setClaim(QStringLiteral("alice"), QStringLiteral("pc"), QStringLiteral("vestrelctl"));
        const QStringList answers = m_core->requestHandler().handle(*request, client);
        // Anything but exactly one answer counts as a failed request.
        if (answers.size() != 1)
            return std::nullopt;
        return ApplyMessages::readAnswer(answers.constFirst());
    }
    QStringList changeSetLines() const
    {
        return EventLog::instance().todayLines().filter(QStringLiteral("Change set by "));
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Core> m_core;
};

void TestChangeSet::wholeSetIsAppliedAndLoggedOnce()
{
    JobRegistry &registry = m_core->jobRegistry();
    // Index 2 is C, the one job the set leaves alone; its document is kept to compare afterwards.
    const QString untouched = registry.jobDocument(2);
    const int linesBefore = int(EventLog::instance().todayLines().size());

    const std::optional<ApplyMessages::Answer> answer =
        apply(create(job(QStringLiteral("D"))) + replace(job(QStringLiteral("A"), QStringLiteral("/bin/false"))) +
              remove(QStringLiteral("B")));
    QVERIFY(answer);
    QVERIFY(answer->applied);
    QVERIFY(answer->errors.isEmpty());
    // A replaced keeps its place, B is gone, D comes last; C is not touched at all.
    QCOMPARE(registry.names(), QStringList({"A", "C", "D"}));
    QVERIFY(registry.jobDocument(0).contains(QStringLiteral("/bin/false")));
    QCOMPARE(registry.jobDocument(1), untouched);

    // Only the lines after the count taken before the apply, so lines from init are not counted.
    const QStringList added = EventLog::instance().todayLines().mid(linesBefore);
    QCOMPARE(added.size(), 1);
    // The line lists A replaced, B removed, D created, though the parts were sent as create,
    // replace, remove.
    QVERIFY2(
        added.constFirst().endsWith(QStringLiteral(": \u00b4A\u00b4 replaced; \u00b4B\u00b4 removed; \u00b4D\u00b4 "
                                                   "created")),
        qPrintable(added.constFirst()));
    QVERIFY2(added.constFirst().contains(QStringLiteral("Change set by ")) &&
                 added.constFirst().contains(QStringLiteral("(vestrelctl, says alice@pc)")),
             qPrintable(added.constFirst()));

    // An empty set is answered and changes and logs nothing.
    const std::optional<ApplyMessages::Answer> empty = apply(QString());
    QVERIFY(empty && empty->applied);
    // linesBefore + 1: only the line from the first set, none from the empty one.
    QCOMPARE(EventLog::instance().todayLines().size(), linesBefore + 1);
}

void TestChangeSet::oneBadPartChangesNothing_data()
{
    // bad is the part added to the good ones, job the name the single error gives (empty where
    // there is no job to name), and message a text the error must contain.
    QTest::addColumn<QString>("bad");
    QTest::addColumn<QString>("job");
    QTest::addColumn<QString>("message");

    QTest::newRow("create of a name taken") << create(job(QStringLiteral("C"))) << "C"
                                            << "exists already";
    QTest::newRow("replace of no job") << replace(job(QStringLiteral("Z"))) << "Z"
                                       << "no job is named";
    QTest::newRow("remove of no job") << remove(QStringLiteral("Z")) << "Z"
                                      << "no job is named";
    // The escaped markup arrives as text, so this Create holds no job element.
    QTest::newRow("not well-formed") << QStringLiteral("<Create>&lt;Job Name='E'&gt;</Create>") << ""
                                     << "no job document";
    QTest::newRow("Create without a job") << QStringLiteral("<Create/>") << ""
                                          << "no job document";
    // E is also created by the good parts in the test, so its name is in the set twice.
    QTest::newRow("name twice in the set") << create(job(QStringLiteral("E"))) << "E"
                                           << "more than once";
    // A is also replaced by the good parts in the test.
    QTest::newRow("replaced and removed") << remove(QStringLiteral("A")) << "A"
                                          << "more than once";
    QString fields;
    // MaxFieldsPerItem + 1 fields, one past the bound.
    for (int i = 0; i <= int(JobDocument::MaxFieldsPerItem); ++i)
        fields += QStringLiteral("<F%1>x</F%1>").arg(i);
    QTest::newRow("beyond the bounds") << create(QStringLiteral("<Job Name='F'><Main>%1</Main></Job>").arg(fields))
                                       << ""
                                       << "fields";
}

void TestChangeSet::oneBadPartChangesNothing()
{
    QFETCH(QString, bad);
    QFETCH(QString, job);
    QFETCH(QString, message);
    JobRegistry &registry = m_core->jobRegistry();
    // Every document is kept, so afterwards the contents, not just the names, can be shown
    // unchanged.
    QStringList documents;
    for (int i = 0; i < registry.count(); ++i)
        documents << registry.jobDocument(i);

    // Beside the bad part, changes that would each go through on their own.
    const std::optional<ApplyMessages::Answer> answer =
        apply(create(::job(QStringLiteral("E"))) + replace(::job(QStringLiteral("A"), QStringLiteral("/bin/false"))) +
              remove(QStringLiteral("B")) + bad);
    QVERIFY(answer);
    QVERIFY(!answer->applied);
    // Exactly one error, for the bad part; the good parts are not reported.
    QCOMPARE(answer->errors.size(), 1);
    QCOMPARE(answer->errors.constFirst().job, job);
    QVERIFY2(answer->errors.constFirst().message.contains(message), qPrintable(answer->errors.constFirst().message));

    QCOMPARE(registry.names(), QStringList({"A", "B", "C"}));
    for (int i = 0; i < registry.count(); ++i)
        QCOMPARE(registry.jobDocument(i), documents.at(i));
    // A refused set writes no change-set line.
    QVERIFY(changeSetLines().isEmpty());
}

QTEST_GUILESS_MAIN(TestChangeSet)
#include "TestChangeSet.moc"
