// Cost of reading the job list of a "Refresh" answer on the client side: 1,000 jobs with
// three tasks each, as the service writes them, read by JobListReader job by job (as a
// view updates its rows), by ResponseReader into whole structures (as vestrelctl does),
// and, for comparison, by a stream reader that looks each attribute up by name. Each case
// prints the median and the 90th percentile of the thread's processor time over single runs.
#include "protocol/JobListReader.h"
#include "protocol/JobListWriter.h"
#include "protocol/ResponseBuilder.h"
#include "protocol/ResponseReader.h"

#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

constexpr int JobCount = 1000;

QString refreshAnswer()
{
    const QDateTime lastRun(QDate(2024, 3, 4), QTime(22, 0, 5));
    QString list;
    JobListWriter::beginList(list);
    for (int i = 0; i < JobCount; ++i) {
        const QString name = QStringLiteral("Nightly backup %1").arg(i);
        JobListWriter::beginJob(list, {name, i % 7 != 0, 1, u"2024-03-05T22:00:00", lastRun, 2, 3}, true);
        JobListWriter::appendTask(list, {u"RunProgram", true, true, i % 3, i % 50 == 0, lastRun, i % 3 == 0});
        JobListWriter::appendTask(list, {u"EndProcess", true, false, 0, false, QDateTime(), false});
        JobListWriter::appendTask(list, {u"Shutdown", false, true, 0, false, lastRun, true});
        JobListWriter::endJob(list, true);
    }
    JobListWriter::endList(list);
    return ResponseBuilder::refresh(12, 41, 3, 0, list);
}

qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

template <typename Function> void printFigures(const char *what, int runs, Function function)
{
    std::vector<qint64> cpu;
    cpu.reserve(size_t(runs));
    for (int i = 0; i < runs; ++i) {
        const qint64 start = threadCpuNs();
        function();
        cpu.push_back(threadCpuNs() - start);
    }
    std::sort(cpu.begin(), cpu.end());
    qInfo("%s: processor time median %.3f ms (p90 %.3f), %d runs", what, double(cpu[cpu.size() / 2]) / 1e6,
          double(cpu[cpu.size() * 9 / 10]) / 1e6, runs);
}

// Every job and task through the reader, touching what a view shows.
int readJobByJob(const QString &message)
{
    JobListReader reader(message);
    JobStatus job;
    TaskStatus task;
    int seen = 0;
    while (reader.nextJob(job)) {
        seen += job.enabled + job.name.size();
        while (reader.nextTask(task))
            seen += task.running + task.exitCode;
    }
    return reader.finish() ? seen : -1;
}

// As the overview reads the list today: each attribute it shows looked up by name in the
// element's attributes, numbers read from their text.
int readByLookups(const QString &message)
{
    QXmlStreamReader xml(message);
    int seen = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const bool isJob = xml.name() == u"Job";
        if (!isJob && xml.name() != u"Task")
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        const auto text = [&attributes](const char *name) {
            for (const QXmlStreamAttribute &attribute : attributes) {
                if (attribute.qualifiedName() == QLatin1String(name))
                    return attribute.value().toString();
            }
            return QString();
        };
        if (isJob) {
            seen += text("Name").size() + text("Enabled").toInt() + int(text("TriggerState").toUInt()) +
                    text("NextRun").size() + text("LastRun").size();
        } else {
            seen += text("Type").size() + text("Enabled").toInt() + text("LastRun").size() +
                    text("Performed").toInt() + text("LastRes").toInt() + text("ExitCode").toInt() +
                    text("Running").toInt();
        }
    }
    return xml.hasError() ? -1 : seen;
}

} // namespace

class BenchJobList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void figures();
    void jobByJob();
    void wholeAnswer();
    void lookupsByName();

private:
    QString m_answer;
};

void BenchJobList::initTestCase()
{
    m_answer = refreshAnswer();
    QVERIFY(readJobByJob(m_answer) > 0);
    QVERIFY(readByLookups(m_answer) > 0);
    const std::optional<RefreshResponse> response = ResponseReader::refresh(m_answer);
    QVERIFY(response);
    QCOMPARE(response->jobs.size(), JobCount);
    qInfo("Refresh answer: %lld UTF-16 units", qint64(m_answer.size()));
}

void BenchJobList::figures()
{
    printFigures("JobListReader, job by job", 100, [this] { readJobByJob(m_answer); });
    printFigures("ResponseReader::refresh, whole answer", 100, [this] { ResponseReader::refresh(m_answer); });
    printFigures("stream reader with look-ups by name", 100, [this] { readByLookups(m_answer); });
}

void BenchJobList::jobByJob()
{
    QBENCHMARK {
        readJobByJob(m_answer);
    }
}

void BenchJobList::wholeAnswer()
{
    QBENCHMARK {
        ResponseReader::refresh(m_answer);
    }
}

void BenchJobList::lookupsByName()
{
    QBENCHMARK {
        readByLookups(m_answer);
    }
}

QTEST_GUILESS_MAIN(BenchJobList)
#include "bench_joblist.moc"
