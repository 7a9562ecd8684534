/*
 * Fuzz check that splits one input into pieces and feeds the requests among them to a shared
 * Core's RequestHandler, returning the first problem found. A piece that starts with "@tick"
 * instead advances the harness clock and evaluates the job triggers. Every answer must be
 * well-formed XML with a typed Response root and must come through a FrameCodec round trip
 * unchanged. The job count must never exceed the creations asked for. The core is reset before and
 * after each input, so inputs share only the core object itself.
 */
#include "harness/RequestFuzzer.h"

#include "harness/FuzzEnvironment.h"
#include "harness/FuzzInput.h"

#include "base/EventLog.h"
#include "common/FrameCodec.h"
#include "core/ClientIdentity.h"
#include "core/ConnectionServer.h"
#include "core/Core.h"
#include "core/RequestHandler.h"
#include "jobs/JobRegistry.h"
#include "metrics/MetricsExporter.h"
#include "monitor/UsageMonitor.h"
#include "platform/ProcessSnapshot.h"
#include "protocol/MessageType.h"
#include "protocol/Request.h"
#include "triggers/EvaluationContext.h"

#include <QDomDocument>

namespace {

const QByteArrayView kTick("@tick");

// One core for the whole run: a core per input would cost a data folder, a lock and a
// log file each time. Never destroyed, so that nothing is saved at exit.
Core &sharedCore()
{
    // A function-local static, built on the first call, allocated on the heap and never deleted.
    static Core *core = [] {
        FuzzEnvironment &environment = FuzzEnvironment::instance();
        auto *made = new Core;
        made->setDataFolder(environment.folder(QStringLiteral("data")));
        made->setRuntimeFolder(environment.folder(QStringLiteral("run")));
        made->setPrimeMonitor(false);
        made->setListening(false);
        // A port change in an input opens a port on loopback only.
        made->server().setTcpListenAddress(QHostAddress::LocalHost);
        // A metrics file an input names is written only in the harness's own folder.
        made->metrics().confineTo(environment.folder(QStringLiteral("metrics")));
        // Without a started core no input can be checked, so a start-up failure aborts the whole
        // run through qFatal.
        if (!made->startUp())
            qFatal("Fuzz harness: the core did not start: %s", qPrintable(made->errorString()));
        return made;
    }();
    return *core;
}

void resetCore(Core &core)
{
    FuzzEnvironment &environment = FuzzEnvironment::instance();
    environment.clock().restart();
    JobRegistry &registry = core.jobRegistry();
    // Removing from the last index keeps the indices of the remaining jobs valid while the loop
    // runs.
    while (registry.count() > 0)
        registry.remove(registry.count() - 1, -1);
    // Default config, no listeners and a fixed bandwidth of 100000 kbit/s give each input the same
    // starting state.
    core.mutableConfig() = ServerConfig();
    core.server().closeListeners();
    UsageMonitor::instance().setAdjustedBandwidthKbit(100000);
    EventLog &log = EventLog::instance();
    log.clear();
    log.setCurrentDate(environment.clock().now().date());
    // Events posted by the clean-up are handled now, so they do not run during the next input.
    FuzzEnvironment::drainPostedEvents();
}

void tick(Core &core, QByteArrayView argument)
{
    bool ok = false;
    // A non-numeric argument is ignored. Seconds are clamped to 0..MaxTickSeconds, so a negative
    // value becomes 0, and then turned into milliseconds.
    const qint64 seconds = argument.trimmed().toByteArray().toLongLong(&ok);
    if (!ok)
        return;
    FuzzEnvironment::instance().clock().advance(qBound<qint64>(0, seconds, RequestFuzzer::MaxTickSeconds) * 1000);
    ProcessSnapshot processes; // nothing installed: no process runs
    EvaluationContext context = EvaluationContext::fromClock();
    context.usage = &UsageMonitor::instance();
    context.processes = &processes;
    // Triggers are evaluated against the advanced clock, the shared usage monitor and the empty
    // process snapshot.
    core.jobRegistry().evaluate(context);
    FuzzEnvironment::drainPostedEvents();
}

QString checkAnswer(const QString &answer)
{
    QDomDocument document;
    QString error;
    int line = 0;
    int column = 0;
    // On a parse failure the report gives the parser's message and position plus the first 2000
    // characters of the answer.
    if (!document.setContent(answer, &error, &line, &column))
        return QStringLiteral("answer is not well-formed (%1 at %2:%3): %4")
            .arg(error)
            .arg(line)
            .arg(column)
            .arg(answer.left(2000));
    const QDomElement root = document.documentElement();
    if (root.tagName() != QLatin1String("Response") || !root.hasAttribute(QStringLiteral("Type")))
        return QStringLiteral("answer without a typed Response root: %1").arg(answer.left(2000));
    FrameCodec codec;
    // The answer is encoded and fed back; the codec must accept it and return exactly the same
    // text.
    if (!codec.feed(FrameCodec::encode(answer)) || codec.takeMessage() != answer)
        return QStringLiteral("answer of %1 units does not survive its frame").arg(answer.size());
    return {};
}

} // namespace

QString RequestFuzzer::check(QByteArrayView input)
{
    Core &core = sharedCore();
    resetCore(core);
    RequestHandler &handler = core.requestHandler();
    ClientIdentity client;
    // Upper bound on jobs: every Create request plus every create in an Apply change set, counted
    // whether or not the request succeeds.
    int creates = 0;

    QString problem;
    for (const QByteArrayView piece : FuzzInput::split(input)) {
        if (piece.startsWith(kTick)) {
            tick(core, piece.sliced(kTick.size()));
            continue;
        }
        const std::optional<Request> request = Request::read(FuzzInput::text(piece));
        // Pieces that do not read as a request are skipped rather than reported.
        if (!request)
            continue;
        if (request->type == MessageType::Create)
            ++creates;
        if (request->type == MessageType::Apply)
            creates += int(request->apply.creates.size());
        const QStringList answers = handler.handle(*request, client);
        // Posted events are drained before the answers and job count are checked, so their effects
        // are included.
        FuzzEnvironment::drainPostedEvents();
        for (const QString &answer : answers) {
            // The first bad answer stops the check of the remaining answers.
            problem = checkAnswer(answer);
            if (!problem.isEmpty())
                break;
        }
        // More jobs than creations asked for means jobs arose some other way.
        if (problem.isEmpty() && core.jobRegistry().count() > creates)
            problem = QStringLiteral("%1 jobs after %2 Create requests and creates in change sets")
                          .arg(core.jobRegistry().count())
                          .arg(creates);
        if (!problem.isEmpty())
            break;
    }
    // Nothing of this input may outlast it: no listener, no job, no log line.
    resetCore(core);
    // Empty text means the input passed every check.
    return problem;
}
