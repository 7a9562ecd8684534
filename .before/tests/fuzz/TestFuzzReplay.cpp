/*
 * Replays every saved fuzz input as an ordinary Qt test, so corpus and regression files keep
 * passing in normal builds. replay_data makes one row per file under corpus/ and regressions/ for
 * each of the three targets. replay maps the target name to a harness with harnessFor, feeds it
 * the file's bytes, and fails with whatever message the harness returns. initTestCase builds the
 * FuzzEnvironment singleton before any row runs, and runProgramStartsNothing checks that the
 * factory hands out a FuzzProgramTask for RunProgram.
 */
#include "harness/FrameCodecFuzzer.h"
#include "harness/FuzzEnvironment.h"
#include "harness/FuzzProgramTask.h"
#include "harness/JobDocumentFuzzer.h"
#include "harness/RequestFuzzer.h"
#include "tasks/TaskFactory.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <functional>

namespace {

using Harness = std::function<QString(QByteArrayView)>;

// Unknown targets give an empty function; replay turns that into a QVERIFY2 failure instead of
// calling it.
Harness harnessFor(const QString &target)
{
    if (target == QLatin1String("framecodec"))
        return &FrameCodecFuzzer::check;
    if (target == QLatin1String("request"))
        return &RequestFuzzer::check;
    if (target == QLatin1String("jobdocument"))
        return &JobDocumentFuzzer::check;
    return {};
}

} // namespace

class TestFuzzReplay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void replay_data();
    void replay();
    void runProgramStartsNothing();
};

void TestFuzzReplay::initTestCase()
{
    // Called only to construct the shared environment before the first harness runs.
    FuzzEnvironment::instance();
}

void TestFuzzReplay::replay_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("path");
    const QDir root(QStringLiteral(VSL_FUZZ_DIR));
    int rows = 0;
    for (const QString &kind : {QStringLiteral("corpus"), QStringLiteral("regressions")}) {
        for (const QString &target :
             {QStringLiteral("framecodec"), QStringLiteral("request"), QStringLiteral("jobdocument")}) {
            const QDir folder(root.filePath(kind + QLatin1Char('/') + target));
            for (const QString &name : folder.entryList(QDir::Files, QDir::Name)) {
                // Hidden files and .md notes sit beside the inputs but are not inputs, so they are
                // skipped.
                if (name.startsWith(QLatin1Char('.')) || name.endsWith(QLatin1String(".md")))
                    continue;
                // The row name carries kind, target and file name, so a failure points at the
                // exact file and names stay unique across folders.
                const QString row = kind + QLatin1Char('/') + target + QLatin1Char('/') + name;
                QTest::newRow(qPrintable(row)) << target << folder.filePath(name);
                ++rows;
            }
        }
    }
    // An empty or misplaced input folder becomes a visible failure: an empty target has no
    // harness, so replay fails at its QVERIFY2.
    if (rows == 0)
        QTest::newRow("no inputs found") << QString() << QString();
}

void TestFuzzReplay::replay()
{
    QFETCH(QString, target);
    QFETCH(QString, path);
    const Harness harness = harnessFor(target);
    QVERIFY2(harness, qPrintable(QStringLiteral("no harness for %1 (%2)").arg(target, path)));
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    const QByteArray input = file.readAll();
    // An empty string means the input passed; anything else is the harness's description of what
    // went wrong.
    const QString problem = harness(input);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

// Inputs start jobs: under the harness, RunProgram must be the stand-in that starts nothing.
void TestFuzzReplay::runProgramStartsNothing()
{
    const std::unique_ptr<TaskBase> task = TaskFactory::create(QStringLiteral("RunProgram"));
    QVERIFY(qobject_cast<FuzzProgramTask *>(task.get()));
    QCOMPARE(task->typeKey(), QStringLiteral("RunProgram"));
}

QTEST_GUILESS_MAIN(TestFuzzReplay)
#include "TestFuzzReplay.moc"
