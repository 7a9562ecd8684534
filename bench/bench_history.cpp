// Cost of recording a use in the run history, as the service pays it on its event loop:
// the transaction at the start of a use and the one at its end (which writes the output
// kept and removes what lies beyond the caps). 1,000 uses over 10 jobs fill the history to
// its share of 100 uses per job; 1,000 more then each push the oldest use of their job
// out. Prints the median, the 90th and 99th percentiles and the maximum of single starts
// and ends, once with the write-ahead log checkpointed on the history's own thread (as the
// service runs) and once, for comparison, checkpointed by SQLite inside the commits.
#include "base/Clock.h"
#include "history/UseHistory.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int Uses = 1000;
constexpr int Jobs = 10;

long voluntarySwitches()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

// Single runs over a millisecond, and how many of them waited (for the disk or a lock)
// rather than were only preempted.
struct Slow
{
    int count = 0;
    int waited = 0;
    void add(qint64 ns, long switches)
    {
        if (ns > 1'000'000) {
            ++count;
            waited += switches > 0 ? 1 : 0;
        }
    }
    QString text() const { return QStringLiteral("; %1 over 1 ms, %2 of them waited").arg(count).arg(waited); }
};

QString figures(std::vector<qint64> ns)
{
    std::sort(ns.begin(), ns.end());
    const auto at = [&ns](double share) { return double(ns[size_t(share * double(ns.size() - 1))]) / 1000.0; };
    return QStringLiteral("median %1 us, p90 %2 us, p99 %3 us, max %4 us")
        .arg(at(0.5), 0, 'f', 1)
        .arg(at(0.9), 0, 'f', 1)
        .arg(at(0.99), 0, 'f', 1)
        .arg(double(ns.back()) / 1000.0, 0, 'f', 1);
}

} // namespace

class BenchHistory : public QObject
{
    Q_OBJECT

private slots:
    void recordUses_data();
    void recordUses();
};

void BenchHistory::recordUses_data()
{
    QTest::addColumn<bool>("ownThread");
    QTest::newRow("checkpoints on the history's thread") << true;
    QTest::newRow("checkpoints inside commits (SQLite's automatic ones)") << false;
}

void BenchHistory::recordUses()
{
    QFETCH(bool, ownThread);
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-history-XXXXXX"));
    QVERIFY(dir.isValid());
    UseHistory history;
    const QString folder = dir.filePath(QStringLiteral("history"));
    QVERIFY(history.open(folder));
    if (!ownThread)
        history.checkpointer().detach();
    const QByteArray output = QByteArray("a line a program might print at the end of its work\n").repeated(4);

    for (const char *phase : {"filling", "full (each end removes the oldest use of its job)"}) {
        std::vector<qint64> starts;
        std::vector<qint64> ends;
        Slow slowStarts;
        Slow slowEnds;
        QElapsedTimer timer;
        for (int i = 0; i < Uses; ++i) {
            UseRecorder::Start start;
            start.origin.job = QStringLiteral("Job %1").arg(i % Jobs);
            start.origin.task = 0;
            start.origin.triggerKind = QStringLiteral("Countdown");
            start.origin.triggerIndex = 0;
            start.taskKind = QStringLiteral("RunProgram");
            start.startMs = Clock::current().now().toMSecsSinceEpoch();
            start.account = QStringLiteral("root");
            long switches = voluntarySwitches();
            timer.start();
            const quint64 use = history.useStarted(start);
            starts.push_back(timer.nsecsElapsed());
            slowStarts.add(starts.back(), voluntarySwitches() - switches);
            QVERIFY(use > 0);
            history.useOutput(use, UseRecorder::Stream::Output, output);
            UseRecorder::End end;
            end.endMs = start.startMs + 5;
            end.exitCode = i % 7 == 0 ? 1 : 0;
            end.success = i % 7 != 0;
            switches = voluntarySwitches();
            timer.start();
            history.useEnded(use, end);
            ends.push_back(timer.nsecsElapsed());
            slowEnds.add(ends.back(), voluntarySwitches() - switches);
        }
        qInfo().noquote() << QStringLiteral("%1 uses, %2:").arg(Uses).arg(QLatin1String(phase));
        qInfo().noquote() << QStringLiteral("  start: ") + figures(starts) + slowStarts.text();
        qInfo().noquote() << QStringLiteral("  end:   ") + figures(ends) + slowEnds.text();
    }
    const WalCheckpointer &checkpointer = history.checkpointer();
    qInfo().noquote() << QStringLiteral("stored: %1 bytes counted for %2 jobs; log %3 KiB; checkpoints: %4 by the "
                                        "thread, %5 by the writer")
                             .arg(history.storedBytes())
                             .arg(Jobs)
                             .arg(QFileInfo(UseHistory::databaseFile(folder) + QLatin1String("-wal")).size() / 1024)
                             .arg(checkpointer.threadCheckpoints())
                             .arg(checkpointer.writerCheckpoints());
}

QTEST_GUILESS_MAIN(BenchHistory)
#include "bench_history.moc"
