// Cost of answering a question about the run history when it is full: 1,000 jobs with 100
// uses each (100,000 uses, each with a few hundred bytes of output), recorded as the
// service records them. Prints the service's resident memory after 1,000, 10,000 and
// 100,000 uses, then the time of the history's query for one job (20 uses as vestrelctl
// asks by default, all 100, one use with its output) and of the whole History request as
// the service handles it and vestrelctl reads the answer: median, 90th percentile and
// maximum of single runs over jobs picked at random; and what reading every job's recent
// results costs the service once at its start.
#include "base/Clock.h"
#include "core/ClientIdentity.h"
#include "core/RequestHandler.h"
#include "core/ServerConfig.h"
#include "history/UseHistory.h"
#include "jobs/JobRegistry.h"
#include "protocol/HistoryMessages.h"
#include "protocol/Request.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

constexpr int JobCount = 1000;
constexpr int UsesPerJob = 100;
constexpr int Runs = 300;

QString jobName(int index)
{
    return QStringLiteral("Nightly job %1").arg(index);
}

qint64 residentKib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

void timeRuns(const char *what, const std::function<void(int job)> &run)
{
    std::vector<qint64> ns;
    QElapsedTimer timer;
    for (int i = 0; i < Runs; ++i) {
        const int job = int(QRandomGenerator::global()->bounded(JobCount));
        timer.start();
        run(job);
        ns.push_back(timer.nsecsElapsed());
    }
    std::sort(ns.begin(), ns.end());
    qInfo("%s: median %.3f ms, p90 %.3f ms, max %.3f ms (%d runs)", what, double(ns[ns.size() / 2]) / 1e6,
          double(ns[ns.size() * 9 / 10]) / 1e6, double(ns.back()) / 1e6, Runs);
}

} // namespace

class BenchHistoryQuery : public QObject
{
    Q_OBJECT

private slots:
    void queryFullHistory();
};

void BenchHistoryQuery::queryFullHistory()
{
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-history-XXXXXX"));
    QVERIFY(dir.isValid());
    const qint64 before = residentKib();
    UseHistory history;
    QVERIFY(history.open(dir.filePath(QStringLiteral("history"))));
    qInfo("resident before the history is opened: %lld KiB", before);

    JobRegistry registry;
    for (int i = 0; i < JobCount; ++i) {
        QVERIFY(registry.create(
            QStringLiteral("<Job Name='%1'><Main><Enabled>true</Enabled></Main></Job>").arg(jobName(i))));
    }
    ServerConfig config;
    RequestHandler handler(registry, config);
    handler.setHistory(&history);

    QElapsedTimer filling;
    filling.start();
    const qint64 startMs = Clock::current().now().toMSecsSinceEpoch() - 3600 * 1000;
    for (int use = 1; use <= JobCount * UsesPerJob; ++use) {
        UseRecorder::Start start;
        start.origin.job = jobName(use % JobCount);
        start.origin.task = 0;
        start.origin.triggerKind = QStringLiteral("Countdown");
        start.origin.triggerIndex = 0;
        start.taskKind = QStringLiteral("RunProgram");
        start.startMs = startMs + use;
        start.account = QStringLiteral("root");
        const quint64 id = history.useStarted(start);
        QVERIFY(id > 0);
        history.useOutput(id, UseRecorder::Stream::Output,
                          QByteArray("copied ") + QByteArray::number(use) + " files\n" +
                              QByteArray("a line a program might print while it works\n").repeated(6));
        if (use % 5 == 0)
            history.useOutput(id, UseRecorder::Stream::Error, QByteArray("warning: one file was busy\n"));
        UseRecorder::End end;
        end.endMs = start.startMs + 1;
        end.exitCode = use % 9 == 0 ? 2 : 0;
        end.success = use % 9 != 0;
        history.useEnded(id, end);
        if (use == 1000 || use == 10000 || use == JobCount * UsesPerJob) {
            qInfo("after %6d uses: resident %lld KiB, SQLite's heap %lld KiB, %lld bytes stored (%.1f s filling)", use,
                  residentKib(), qint64(sqlite3_memory_used() / 1024), history.storedBytes(),
                  double(filling.elapsed()) / 1000.0);
        }
    }

    // What the service does once at its start: each job's recent results for the job list.
    QElapsedTimer seeding;
    seeding.start();
    int seeded = 0;
    for (int i = 0; i < JobCount; ++i)
        seeded += history.recentUses(jobName(i), 30).results.size() == 30 ? 1 : 0;
    QCOMPARE(seeded, JobCount);
    qInfo("recent results of all %d jobs (as at the service's start): %.1f ms", JobCount,
          double(seeding.nsecsElapsed()) / 1e6);

    HistoryQuery query;
    query.limit = 20;
    timeRuns("UseHistory::uses, 20 newest uses of one job", [&](int job) {
        query.job = jobName(job);
        QCOMPARE(history.uses(query, true).size(), 20);
    });
    query.limit = UsesPerJob;
    timeRuns("UseHistory::uses, all 100 uses of one job", [&](int job) {
        query.job = jobName(job);
        QCOMPARE(history.uses(query, true).size(), UsesPerJob);
    });
    timeRuns("UseHistory::uses, one use with its output", [&](int job) {
        query.job = jobName(job);
        query.use = qint64(JobCount * (UsesPerJob - 1) + job + (job == 0 ? JobCount : 0));
        QCOMPARE(history.uses(query, true).size(), 1);
    });
    query.use = 0;

    ClientIdentity client;
    const auto wholeRequest = [&](int job, int limit) {
        HistoryQuery asked;
        asked.job = jobName(job);
        asked.limit = limit;
        const std::optional<Request> request = Request::read(HistoryMessages::request(asked));
        QVERIFY(request);
        const QStringList answers = handler.handle(*request, client);
        QCOMPARE(answers.size(), 1);
        const std::optional<HistoryMessages::Answer> answer = HistoryMessages::readAnswer(answers.first());
        QVERIFY(answer);
        QCOMPARE(answer->uses.size(), limit);
    };
    timeRuns("History request, 20 uses: read, answered, answer read back", [&](int job) { wholeRequest(job, 20); });
    timeRuns("History request, 100 uses: read, answered, answer read back",
             [&](int job) { wholeRequest(job, UsesPerJob); });
    qInfo("after the queries: resident %lld KiB, SQLite's heap %lld KiB", residentKib(),
          qint64(sqlite3_memory_used() / 1024));
}

QTEST_GUILESS_MAIN(BenchHistoryQuery)
#include "bench_history_query.moc"
