// The client's whole refresh path, four times a second while connected: the "Refresh"
// answer for 1,000 jobs with three tasks each is cut from the byte stream, parsed and
// dispatched by the main window's session to the window (usage bars and job overview),
// once the rows exist.
// Prints the median, the 90th percentile and the worst of single refreshes. Most of a
// changed list's cost is building the document the overview reads.
#include "common/FrameCodec.h"
#include "mainwindow/MainWindow.h"
#include "net/ServerSession.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <vector>

namespace {

constexpr int JobCount = 1000;
constexpr int Rounds = 60;

QString refreshAnswer(int round, bool listChanges)
{
    QString out = QStringLiteral("<Response Type='Refresh'><Cpu Value='%1'/><Ram Value='41'/><Hdd Value='3'/>"
                                 "<Net Value='0'/><JobList>")
                      .arg(round % 100);
    for (int n = 0; n < JobCount; ++n) {
        // Every tenth job changes from one refresh to the next.
        const bool changed = listChanges && n % 10 == 0 && round % 2 == 1;
        out += QStringLiteral("<Job Name='Nightly backup %1' Enabled='1' TriggerState='1' "
                              "NextRun='2024-03-05T22:%2:00' LastRun='2024-03-04T22:00:00'>")
                   .arg(n)
                   .arg(changed ? 1 : 0, 2, 10, QLatin1Char('0'));
        out += QStringLiteral("<Task Type='RunProgram' Enabled='1' Performed='1' ExitCode='%1' Running='%2' "
                              "LastRun='2024-03-04T22:00:01' LastRes='%3'/>")
                   .arg(changed ? 255 : 0)
                   .arg(changed ? 1 : 0)
                   .arg(changed ? 0 : 1);
        out += QStringLiteral("<Task Type='EndProcess' Enabled='1' Running='0' Performed='0'/>");
        out += QStringLiteral("<Task Type='Shutdown' Enabled='0' Running='0' Performed='1' ExitCode='0' "
                              "LastRun='2024-03-01T23:00:00' LastRes='1'/>");
        out += QStringLiteral("</Job>");
    }
    return out + QStringLiteral("</JobList></Response>");
}

void print(const char *what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    qInfo("%-34s median %7.2f ms   p90 %7.2f ms   worst %7.2f ms", what, ms[ms.size() / 2], ms[ms.size() * 9 / 10],
          ms.back());
}

} // namespace

class BenchClientRefresh : public QObject
{
    Q_OBJECT

private slots:
    void refresh_data();
    void refresh();
};

void BenchClientRefresh::refresh_data()
{
    QTest::addColumn<bool>("listChanges");
    // Only the usage figures change: the usual case between two refreshes.
    QTest::newRow("same job list") << false;
    QTest::newRow("one job in ten changes") << true;
}

void BenchClientRefresh::refresh()
{
    QFETCH(bool, listChanges);
    MainWindow window;
    window.setUp();
    ServerSession *session = window.session();
    session->onConnectionChanged(true);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QByteArray frames[2] = {FrameCodec::encode(refreshAnswer(0, listChanges)),
                                  FrameCodec::encode(refreshAnswer(1, listChanges))};
    qInfo("one refresh answer: %lld bytes on the wire", qlonglong(frames[0].size()));

    FrameCodec decoder;
    auto deliver = [&](int round) {
        decoder.feed(frames[round % 2]);
        session->onHandleResponse(decoder.takeMessage());
    };
    deliver(0); // makes the rows
    QCoreApplication::processEvents();

    std::vector<double> dispatch;
    std::vector<double> withPaint;
    QElapsedTimer timer;
    for (int round = 1; round <= Rounds; ++round) {
        timer.start();
        deliver(round);
        dispatch.push_back(timer.nsecsElapsed() / 1e6);
        QCoreApplication::processEvents();
        withPaint.push_back(timer.nsecsElapsed() / 1e6);
    }
    print("decode + parse + dispatch", dispatch);
    print("... and the repaint it causes", withPaint);
}

QTEST_MAIN(BenchClientRefresh)
#include "bench_client_refresh.moc"
