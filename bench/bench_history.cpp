// Cost of recording a use in the run history, as the service pays it on its event loop:
// the transaction at the start of a use and the one at its end (which writes the output
// kept and removes what lies beyond the caps). 1,000 uses over 10 jobs fill the history to
// its share of 100 uses per job; 1,000 more then each push the oldest use of their job
// out. Prints the median, 90th percentile and maximum of single starts and ends.
#include "base/Clock.h"
#include "history/UseHistory.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <vector>

namespace {

constexpr int Uses = 1000;
constexpr int Jobs = 10;

QString figures(std::vector<qint64> ns)
{
    std::sort(ns.begin(), ns.end());
    const auto at = [&ns](double share) { return double(ns[size_t(share * double(ns.size() - 1))]) / 1000.0; };
    return QStringLiteral("median %1 us, p90 %2 us, max %3 us")
        .arg(at(0.5), 0, 'f', 1)
        .arg(at(0.9), 0, 'f', 1)
        .arg(double(ns.back()) / 1000.0, 0, 'f', 1);
}

} // namespace

class BenchHistory : public QObject
{
    Q_OBJECT

private slots:
    void recordUses();
};

void BenchHistory::recordUses()
{
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-history-XXXXXX"));
    QVERIFY(dir.isValid());
    UseHistory history;
    QVERIFY(history.open(dir.filePath(QStringLiteral("history"))));
    const QByteArray output = QByteArray("a line a program might print at the end of its work\n").repeated(4);

    for (const char *phase : {"filling", "full (each end removes the oldest use of its job)"}) {
        std::vector<qint64> starts;
        std::vector<qint64> ends;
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
            timer.start();
            const quint64 use = history.useStarted(start);
            starts.push_back(timer.nsecsElapsed());
            QVERIFY(use > 0);
            history.useOutput(use, UseRecorder::Stream::Output, output);
            UseRecorder::End end;
            end.endMs = start.startMs + 5;
            end.exitCode = i % 7 == 0 ? 1 : 0;
            end.success = i % 7 != 0;
            timer.start();
            history.useEnded(use, end);
            ends.push_back(timer.nsecsElapsed());
        }
        qInfo().noquote() << QStringLiteral("%1 uses, %2:").arg(Uses).arg(QLatin1String(phase));
        qInfo().noquote() << QStringLiteral("  start: ") + figures(starts);
        qInfo().noquote() << QStringLiteral("  end:   ") + figures(ends);
    }
    qInfo().noquote() << QStringLiteral("stored: %1 bytes counted for %2 jobs").arg(history.storedBytes()).arg(Jobs);
}

QTEST_GUILESS_MAIN(BenchHistory)
#include "bench_history.moc"
