#include "jobs/JobRegistry.h"
#include "protocol/JobDocument.h"
#include "protocol/JobFieldTable.h"
#include "protocol/JobRunTimeFields.h"

#include "FakeClock.h"

#include <QTest>

namespace {

// Every field of the kind with a value of its type, written as a person may write it.
QString fields(const QList<JobFieldTable::Field> &table)
{
    QString text;
    for (const JobFieldTable::Field &field : table) {
        QString value;
        switch (field.type) {
        case JobFieldTable::Type::Bool:
            value = QStringLiteral("1");
            break;
        case JobFieldTable::Type::Int:
        case JobFieldTable::Type::TimeUnit:
            value = QStringLiteral(" 1 ");
            break;
        case JobFieldTable::Type::Time:
            value = QStringLiteral("06:30");
            break;
        case JobFieldTable::Type::Date:
            value = QStringLiteral("2027-01-01");
            break;
        case JobFieldTable::Type::DateTime:
            value = field.name == QLatin1String("Begin") ? QString() : QStringLiteral("2027-01-01T00:00:00");
            break;
        case JobFieldTable::Type::Text:
            value = QStringLiteral("/bin/true");
            break;
        }
        text += QStringLiteral("<%1>%2</%1>").arg(QString(field.name), value);
    }
    return text;
}

} // namespace

// What the service keeps of a job document compares equal to the document itself once
// the fields it writes as the job runs are left out: a job created from a file is found
// unchanged when the same file is applied again, whatever kinds it holds and however the
// file writes their values.
class TestStoredForm : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_clock = std::make_unique<FakeClock>(QDateTime(QDate(2026, 3, 5), QTime(10, 0))); }
    void cleanup() { m_clock.reset(); }
    void storedJobComparesAsWritten_data();
    void storedJobComparesAsWritten();

private:
    std::unique_ptr<FakeClock> m_clock;
};

void TestStoredForm::storedJobComparesAsWritten_data()
{
    QTest::addColumn<QString>("document");
    const QString main = QStringLiteral("<Main><Enabled>TRUE</Enabled><Collapsed>1</Collapsed>"
                                        "<OnFailure>/bin/true</OnFailure></Main>");
    for (const QString &kind : JobFieldTable::triggerKinds())
        QTest::newRow(qPrintable(QStringLiteral("trigger ") + kind))
            << QStringLiteral("<Job Name='j'>%1<TriggerList><Trigger Type='%2'>%3</Trigger></TriggerList></Job>")
                   .arg(main, kind, fields(JobFieldTable::triggerFields(kind)));
    for (const QString &kind : JobFieldTable::taskKinds())
        QTest::newRow(qPrintable(QStringLiteral("task ") + kind))
            << QStringLiteral("<Job Name='j'>%1<TaskList><Task Type='%2'>%3</Task></TaskList></Job>")
                   .arg(main, kind, fields(JobFieldTable::taskFields(kind)));
    QTest::newRow("bare") << QStringLiteral("<Job Name='j'><TriggerList><Trigger Type='Countdown'/></TriggerList>"
                                            "<TaskList><Task Type='RunProgram'><Begin>no date</Begin></Task>"
                                            "</TaskList></Job>");
}

void TestStoredForm::storedJobComparesAsWritten()
{
    QFETCH(QString, document);
    JobRegistry registry;
    QVERIFY(registry.create(document));
    const std::optional<JobDocument> stored = JobDocument::parse(registry.jobDocument(0));
    QVERIFY(stored);
    QCOMPARE(JobRunTimeFields::comparable(*stored), JobRunTimeFields::comparable(*JobDocument::parse(document)));
}

QTEST_GUILESS_MAIN(TestStoredForm)
#include "TestStoredForm.moc"
