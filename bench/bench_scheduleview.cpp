// Cost of refreshing the job overview, which happens four times a second while the client
// is connected: 1,000 jobs with three tasks each, once the rows exist, from a parsed job
// list element and straight from the response text. Each case prints the median, the 90th
// percentile and the worst of single updates: the update call in wall time and in this
// thread's processor time (the machine may be busy with other work), and the update with
// the layout and painting it causes. Besides: parsing the response into a document, and
// the first list (every row made) and an empty one (every row removed).
#include "mainwindow/ScheduleView.h"

#include <QApplication>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTest>

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

constexpr int JobCount = 1000;
// VSL_BENCH_ROUNDS raises the count, for a profiler to see the updates rather than the set-up.
const int Rounds = std::max(60, qEnvironmentVariableIntValue("VSL_BENCH_ROUNDS"));

// A job list as the service writes it. Jobs whose number is a multiple of changeEvery
// differ between the two variants in every value a refresh can bring: next run, last
// run, result, running state, enabled state.
QString jobList(int variant, int changeEvery)
{
    QString out = QStringLiteral("<JobList>");
    for (int n = 0; n < JobCount; ++n) {
        const bool changed = changeEvery > 0 && n % changeEvery == 0 && variant == 1;
        const int minute = (n + (changed ? 1 : 0)) % 60;
        out += QStringLiteral("<Job Name=\"Nightly backup %1\" Enabled=\"%2\" TriggerState=\"%3\" "
                              "NextRun=\"%4\" LastRun=\"2024-03-04T22:%5:00\" LastRes=\"%6 / 3\">\n")
                   .arg(n)
                   .arg(changed ? 0 : 1)
                   .arg(n % 4)
                   .arg(n % 3 == 0 ? QString()
                                   : QStringLiteral("2024-03-05T22:%1:00").arg(minute, 2, 10, QLatin1Char('0')))
                   .arg(minute, 2, 10, QLatin1Char('0'))
                   .arg(changed ? 2 : 3);
        out += QStringLiteral(" <Task Type=\"RunProgram\" Enabled=\"1\" Performed=\"1\" ExitCode=\"%1\" Running=\"%2\" "
                              "LastRun=\"2024-03-04T22:%3:01\" LastRes=\"%4\"/>\n")
                   .arg(changed ? 255 : 0)
                   .arg(changed ? 1 : 0)
                   .arg(minute, 2, 10, QLatin1Char('0'))
                   .arg(changed ? 0 : 1);
        out += QStringLiteral(" <Task Type=\"EndProcess\" Enabled=\"%1\" Running=\"0\" LastRun=\"\" LastRes=\"\"/>\n")
                   .arg(changed ? 1 : 0);
        out += QStringLiteral(" <Task Type=\"Shutdown\" Enabled=\"1\" Performed=\"1\" ExitCode=\"0\" Running=\"0\" "
                              "LastRun=\"2024-03-01T23:00:00\" LastRes=\"1\"/>\n");
        out += QStringLiteral("</Job>\n");
    }
    out += QStringLiteral("</JobList>");
    return out;
}

struct Figures
{
    double median = 0;
    double p90 = 0;
    double worst = 0;
};

Figures figuresOf(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back()};
}

QString response(const QString &jobList)
{
    return QStringLiteral("<Response Type='Refresh'><Cpu Value='5'/><Ram Value='40'/><Hdd Value='1'/><Net Value='0'/>%1"
                          "</Response>")
        .arg(jobList);
}

// Processor time of this thread: the machine may be busy with other work, which wall
// time would count too.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

void print(const char *what, const Figures &f)
{
    qInfo("%-30s median %7.2f ms   p90 %7.2f ms   worst %7.2f ms", what, f.median, f.p90, f.worst);
}

} // namespace

class BenchScheduleView : public QObject
{
    Q_OBJECT

private slots:
    void update_data();
    void update();
    void parseResponse();
    void firstAndLastList();
};

void BenchScheduleView::update_data()
{
    QTest::addColumn<int>("changeEvery");
    QTest::addColumn<bool>("fromText");
    QTest::addColumn<bool>("headerFitsColumns");
    QTest::addColumn<int>("rounds");

    for (const bool fromText : {false, true}) {
        const char *source = fromText ? "text" : "element";
        QTest::addRow("%s, unchanged", source) << 0 << fromText << false << Rounds;
        QTest::addRow("%s, one job in 20 changes", source) << 20 << fromText << false << Rounds;
        QTest::addRow("%s, every job changes", source) << 1 << fromText << false << Rounds;
    }
    // For comparison: the header fitting the columns itself, on the rows on screen only,
    // which it does again after every changed cell. Fewer rounds: each takes long.
    QTest::newRow("element, unchanged, header fits") << 0 << false << true << Rounds;
    QTest::newRow("element, one job in 20 changes, header fits") << 20 << false << true << 4;
}

void BenchScheduleView::update()
{
    QFETCH(int, changeEvery);
    QFETCH(bool, fromText);
    QFETCH(bool, headerFitsColumns);
    QFETCH(int, rounds);

    ScheduleView view;
    view.resize(1000, 700);
    if (headerFitsColumns) {
        for (int column = 0; column < ScheduleView::ColumnCount; ++column) {
            if (column != ScheduleView::ColumnName)
                view.header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        }
    }
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    const QString texts[2] = {response(jobList(0, changeEvery)), response(jobList(1, changeEvery))};
    QDomDocument lists[2];
    QVERIFY(lists[0].setContent(jobList(0, changeEvery)));
    QVERIFY(lists[1].setContent(jobList(1, changeEvery)));
    const auto updateFrom = [&](int variant) {
        if (fromText)
            view.updateJobList(texts[variant]);
        else
            view.updateJobList(lists[variant].toString(-1));
    };
    updateFrom(1);
    updateFrom(0);
    QCoreApplication::processEvents();
    QCOMPARE(view.topLevelItemCount(), JobCount);

    std::vector<double> call;
    std::vector<double> callCpu;
    std::vector<double> total;
    QElapsedTimer timer;
    for (int round = 1; round <= rounds; ++round) {
        const double cpuStart = threadCpuMs();
        timer.start();
        updateFrom(round % 2);
        const qint64 afterCall = timer.nsecsElapsed();
        callCpu.push_back(threadCpuMs() - cpuStart);
        QCoreApplication::processEvents();
        const qint64 afterEvents = timer.nsecsElapsed();
        call.push_back(afterCall / 1e6);
        total.push_back(afterEvents / 1e6);
    }
    print("update call, wall", figuresOf(call));
    print("update call, processor", figuresOf(callCpu));
    print("with layout and paint, wall", figuresOf(total));
}

void BenchScheduleView::parseResponse()
{
    // The window's share of a refresh: making the document the overview reads.
    const QString text = response(jobList(0, 0));
    std::vector<double> ms;
    QElapsedTimer timer;
    for (int round = 0; round < Rounds / 2; ++round) {
        timer.start();
        QDomDocument document;
        document.setContent(text);
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    qInfo("response of %lld characters", qlonglong(text.size()));
    print("parse the response", figuresOf(ms));
}

void BenchScheduleView::firstAndLastList()
{
    QDomDocument full;
    QVERIFY(full.setContent(jobList(0, 0)));
    QDomDocument empty;
    QVERIFY(empty.setContent(QStringLiteral("<JobList/>")));

    std::vector<double> first;
    std::vector<double> last;
    QElapsedTimer timer;
    for (int round = 0; round < 5; ++round) {
        ScheduleView view;
        view.resize(1000, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        timer.start();
        view.updateJobList(full.toString(-1));
        QCoreApplication::processEvents();
        first.push_back(timer.nsecsElapsed() / 1e6);
        timer.start();
        view.updateJobList(empty.toString(-1));
        QCoreApplication::processEvents();
        last.push_back(timer.nsecsElapsed() / 1e6);
    }
    print("first list, all rows made", figuresOf(first));
    print("empty list, all rows removed", figuresOf(last));
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchScheduleView bench;
    return QTest::qExec(&bench, argc, argv);
}

#include "bench_scheduleview.moc"
