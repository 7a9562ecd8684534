// The "Refresh" round trip as a client sees it: the real VSLProSvc, started in the
// foreground on a temporary data folder, holding 20 or 1,000 jobs (each with a countdown
// and a weekly trigger and two tasks), asked 1,000 times over its local socket. Prints
// the median, the 90th and 99th percentile and the largest single round trip, and the
// size of the answer. The service program is looked for next to this benchmark's build
// folder (../service/VSLProSvc) unless VSLPRO_SVC names it.
#include "common/FrameCodec.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <vector>

namespace {

// Fifty warm-up trips are run but not timed. The 20-second limit applies to starting the service,
// connecting, each answer and shutting down.
constexpr int kRoundTrips = 1000;
constexpr int kWarmUp = 50;
constexpr int kWaitMs = 20000;

// A non-empty VSLPRO_SVC wins. Otherwise the path is relative to the folder of the running
// benchmark, so a benchmark in build/bench looks for build/service/VSLProSvc.
QString servicePath()
{
    const QString configured = qEnvironmentVariable("VSLPRO_SVC");
    if (!configured.isEmpty())
        return configured;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../service/VSLProSvc"));
}

// Hours is index % 24, so job 30 counts down 1 day and 6 hours. This keeps the countdowns from
// being all alike.
QString jobDocument(int index)
{
    return QStringLiteral(
               "<Job Name='Job %1'><Main><Enabled>true</Enabled></Main><TriggerList>"
               "<Trigger Type='Countdown'><Enabled>true</Enabled><UnlimitedUse>true</UnlimitedUse><Days>1</Days>"
               "<Hours>%2</Hours></Trigger>"
               "<Trigger Type='ScheduleTime'><Enabled>true</Enabled><UnlimitedUse>true</UnlimitedUse><Mode>0</Mode>"
               "<Time>22:00:00</Time><Day1>true</Day1><Day3>true</Day3><Day5>true</Day5></Trigger></TriggerList>"
               "<TaskList><Task Type='RunProgram'><Enabled>true</Enabled><UnlimitedUse>true</UnlimitedUse>"
               "<Path>/usr/bin/backup</Path><Args>--all --quiet</Args></Task>"
               "<Task Type='EndProcess'><Enabled>false</Enabled><ProcessName>backup</ProcessName></Task>"
               "</TaskList></Job>")
        .arg(index)
        .arg(index % 24);
}

// A blocking client: fine for a benchmark that does nothing else.
class Client
{
public:
    // Blocks for up to kWaitMs and reports whether the connection was made.
    bool connect(const QString &path)
    {
        m_socket.connectToServer(path);
        return m_socket.waitForConnected(kWaitMs);
    }
    // Only queues the framed bytes; they are flushed inside waitFor.
    void send(const QString &message) { m_socket.write(FrameCodec::encode(message)); }
    // Waits for the next answer whose text starts with prefix; others are dropped.
    QString waitFor(const QString &prefix)
    {
        // Messages already decoded are checked before any waiting, so a second answer that arrived
        // in the same read is not lost. An empty string means the deadline passed or the socket
        // closed. Answers that do not match the prefix, such as those to Create, are thrown away.
        const QDeadlineTimer deadline(kWaitMs);
        for (;;) {
            while (m_codec.hasMessage()) {
                const QString message = m_codec.takeMessage();
                if (message.startsWith(prefix))
                    return message;
            }
            if (deadline.hasExpired() || m_socket.state() != QLocalSocket::ConnectedState)
                return {};
            if (m_socket.bytesToWrite() > 0)
                m_socket.waitForBytesWritten(10);
            // Data that is already buffered is read at once; otherwise the wait uses only the time
            // that is left of the deadline.
            if (m_socket.bytesAvailable() > 0 || m_socket.waitForReadyRead(int(deadline.remainingTime())))
                m_codec.feed(m_socket.readAll());
        }
    }

private:
    QLocalSocket m_socket;
    FrameCodec m_codec;
};

// The input must be sorted. The index is fraction × size, capped at the last element, and the
// result is in milliseconds. With 1,000 samples, 0.5 gives index 500, 0.99 gives index 990, and
// 1.0 would be capped at 999.
double percentile(std::vector<qint64> sorted, double fraction)
{
    const size_t index = std::min(sorted.size() - 1, size_t(fraction * double(sorted.size())));
    return double(sorted[index]) / 1e6;
}

} // namespace

class BenchRefresh : public QObject
{
    Q_OBJECT

private slots:
    void refreshRoundTrip_data();
    void refreshRoundTrip();
};

void BenchRefresh::refreshRoundTrip_data()
{
    QTest::addColumn<int>("jobs");
    QTest::newRow("20 jobs") << 20;
    QTest::newRow("1000 jobs") << 1000;
}

void BenchRefresh::refreshRoundTrip()
{
    QFETCH(int, jobs);
    QVERIFY2(QFile::exists(servicePath()), qPrintable(servicePath() + QStringLiteral(" not found; set VSLPRO_SVC")));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("data"))));
    // Listening on port 0 lets the system choose a free port. The probe closes when the block
    // ends, and that port goes into the service's settings so its TCP listener gets a port of its
    // own.
    quint16 port = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    QFile settings(dir.filePath(QStringLiteral("data/settings.xml")));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(QStringLiteral("<Settings><PortTCP>%1</PortTCP></Settings>").arg(port).toUtf8());
    settings.close();

    QProcess service;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The data and runtime folders both lie in the temporary folder, so the service reads the
    // settings written above and places its socket under run. INVOCATION_ID is not passed on from
    // the benchmark's environment.
    env.insert(QStringLiteral("VSLPRO_DATA_DIR"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("VSLPRO_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
    env.remove(QStringLiteral("INVOCATION_ID"));
    service.setProcessEnvironment(env);
    service.setProcessChannelMode(QProcess::MergedChannels);
    service.start(servicePath(), {QStringLiteral("-f")});
    QByteArray output;
    // stdout and stderr are merged, so the readiness line can be found on either channel. The loop
    // ends on that line, on the deadline or when the process exits, and the collected output
    // becomes the failure text.
    const QDeadlineTimer started(kWaitMs);
    while (!output.contains("Listening on local socket") && !started.hasExpired() &&
           service.state() != QProcess::NotRunning) {
        service.waitForReadyRead(100);
        output += service.readAll();
    }
    QVERIFY2(output.contains("Listening on local socket"), output.constData());

    Client client;
    QVERIFY(client.connect(dir.filePath(QStringLiteral("run/vslpro_srv"))));
    // All Create requests are sent without waiting for their answers. Because waitFor drops those
    // answers, the first Refresh answer must already list every job, which is checked by counting
    // job elements.
    client.send(QStringLiteral("<Request Type='ClientInfo' User='bench' Host='local'/>"));
    for (int i = 0; i < jobs; ++i)
        client.send(QStringLiteral("<Request Type='Create'>%1</Request>").arg(jobDocument(i)));
    client.send(QStringLiteral("<Request Type='Refresh' Rate='250'/>"));
    const QString first = client.waitFor(QStringLiteral("<Response Type='Refresh'>"));
    QCOMPARE(first.count(QStringLiteral("<Job ")), jobs);
    // Let the save that the new jobs set off pass before measuring.
    QTest::qWait(2000);

    std::vector<qint64> times;
    times.reserve(kRoundTrips);
    QElapsedTimer timer;
    qsizetype answerSize = 0;
    // The loop makes 1,050 trips and records only the last 1,000. Each time covers the send and
    // the wait for the matching answer, and answerSize ends up as the size of the last answer.
    for (int i = 0; i < kWarmUp + kRoundTrips; ++i) {
        timer.start();
        client.send(QStringLiteral("<Request Type='Refresh' Rate='250'/>"));
        const QString answer = client.waitFor(QStringLiteral("<Response Type='Refresh'>"));
        const qint64 elapsed = timer.nsecsElapsed();
        QVERIFY(!answer.isEmpty());
        answerSize = answer.size();
        if (i >= kWarmUp)
            times.push_back(elapsed);
    }
    std::sort(times.begin(), times.end());
    qInfo("Refresh round trip, %d jobs, %d trips, answer %lld UTF-16 units: median %.3f ms, p90 %.3f ms, "
          "p99 %.3f ms, max %.3f ms",
          jobs, kRoundTrips, qlonglong(answerSize), percentile(times, 0.5), percentile(times, 0.9),
          percentile(times, 0.99), double(times.back()) / 1e6);

    // The service is asked to end first, and it is killed only if it has not finished within
    // kWaitMs.
    service.terminate();
    if (!service.waitForFinished(kWaitMs))
        service.kill();
}

QTEST_GUILESS_MAIN(BenchRefresh)
#include "bench_refresh.moc"
