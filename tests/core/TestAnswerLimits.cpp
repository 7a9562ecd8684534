/*
 * Checks that a Core started over a temporary data folder refuses a Create whose task list exceeds
 * JobDocument::MaxItems, and keeps a Refresh answer within FrameCodec::MaxMessageLength. Each test
 * function gets a fresh folder, Core and event log from init. ask parses a message into a Request
 * and passes it to the request handler with a default ClientIdentity, returning the answers.
 */
#include "base/EventLog.h"
#include "common/FrameCodec.h"
#include "core/ClientIdentity.h"
#include "core/Core.h"
#include "core/RequestHandler.h"
#include "jobs/JobRegistry.h"
#include "protocol/JobDocument.h"
#include "protocol/Request.h"

#include "CoreFixture.h"

#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

// What an administrator's requests may make the service hold and send: no job beyond the
// job document's bounds, and no answer beyond the frame every client accepts.
class TestAnswerLimits : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The event log is shared by every test, so it is reset here and the count of the log line
        // below covers only this test.
        EventLog::instance().reset();
        m_dir = std::make_unique<QTemporaryDir>();
        m_core = CoreFixture::create(m_dir->filePath(QStringLiteral("data")));
        QVERIFY(m_core->startUp());
    }
    void cleanup()
    {
        m_core.reset();
        m_dir.reset();
    }

    void oversizedJobsAreRefusedWhole()
    {
        QString tasks;
        // Runs MaxItems + 1 times, one task past the bound.
        for (qsizetype i = 0; i <= JobDocument::MaxItems; ++i)
            tasks += QStringLiteral("<Task Type='Standby'><Enabled>true</Enabled></Task>");
        ask(QStringLiteral("<Request Type='Create'><Job Name='huge'><TaskList>%1</TaskList></Job></Request>").arg(tasks));
        // Nothing of the oversized job is kept; the small Create that follows still works, so the
        // refusal left the registry usable.
        QCOMPARE(m_core->jobRegistry().count(), 0);
        ask(QStringLiteral("<Request Type='Create'><Job Name='fine'/></Request>"));
        QCOMPARE(m_core->jobRegistry().count(), 1);
    }

    void refreshAnswerStaysWithinOneFrame()
    {
        // Names at their longest make a list beyond one frame from few jobs.
        constexpr int Jobs = 150;
        // Eight characters short of MaxFieldLength, leaving room for the index of up to three
        // digits and the space before the name.
        const QString longName(int(JobDocument::MaxFieldLength) - 8, QLatin1Char('n'));
        for (int i = 0; i < Jobs; ++i)
            QVERIFY(m_core->jobRegistry().create(QStringLiteral("<Job Name='%1 %2'/>").arg(i).arg(longName)));
        // The full list must really exceed one frame, or the checks below would prove nothing.
        QVERIFY(m_core->jobRegistry().jobListText().size() > FrameCodec::MaxMessageLength);

        // Two rounds, so a second Refresh gives a whole, ordered answer again and the log line is
        // checked against more than one answer.
        for (int round = 0; round < 2; ++round) {
            const QStringList answers = ask(QStringLiteral("<Request Type='Refresh'/>"));
            QVERIFY(!answers.isEmpty());
            const QString &refresh = answers.constFirst();
            QVERIFY(refresh.size() <= FrameCodec::MaxMessageLength);
            // Whole and in order: the jobs shown are the first ones, at their positions.
            QXmlStreamReader xml(refresh);
            int shown = 0;
            while (!xml.atEnd()) {
                if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("Job")) {
                    QVERIFY(xml.attributes().value(QLatin1String("Name")).startsWith(QStringLiteral("%1 ").arg(shown)));
                    ++shown;
                }
            }
            QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
            // More than 100 but fewer than all 150 jobs: the list is cut, not emptied.
            QVERIFY(shown > 100 && shown < Jobs);
        }
        // Said once, not at every Refresh.
        QCOMPARE(EventLog::instance().todayLines().filter(QStringLiteral("Job list too long for one answer")).size(), 1);
    }

private:
    QStringList ask(const QString &message)
    {
        const std::optional<Request> request = Request::read(message);
        // A message that does not parse gets no answers.
        if (!request)
            return {};
        ClientIdentity client;
        return m_core->requestHandler().handle(*request, client);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Core> m_core;
};

QTEST_GUILESS_MAIN(TestAnswerLimits)
#include "TestAnswerLimits.moc"
