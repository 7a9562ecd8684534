#include "harness/FuzzEnvironment.h"

#include "harness/FuzzProgramTask.h"
#include "tasks/TaskFactory.h"

#include <QDir>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

int g_argc = 1;
char g_name[] = "vslfuzz";
char *g_argv[] = {g_name, nullptr};
QtMessageHandler g_defaultHandler = nullptr;

void quietMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if ((type == QtCriticalMsg || type == QtFatalMsg) && g_defaultHandler)
        g_defaultHandler(type, context, message);
}

} // namespace

FuzzEnvironment &FuzzEnvironment::instance()
{
    static FuzzEnvironment environment;
    return environment;
}

FuzzEnvironment::FuzzEnvironment()
{
    qputenv("TZ", "Europe/Berlin");
    ::tzset();
    if (!QCoreApplication::instance()) {
        m_app = std::make_unique<QCoreApplication>(g_argc, g_argv);
        // The service's chatter (a task that finds no process table, a probe without a source)
        // would cost the fuzzer most of its time; only what ends the run is shown.
        g_defaultHandler = qInstallMessageHandler(&quietMessages);
    }
    // Inputs may start jobs: nothing they name may ever run.
    TaskFactory::factory().replace<FuzzProgramTask>(QStringLiteral("RunProgram"));
    Clock::install(&m_clock);
}

FuzzEnvironment::~FuzzEnvironment()
{
    Clock::install(nullptr);
}

QString FuzzEnvironment::folder(const QString &name) const
{
    const QString path = m_dir.filePath(name);
    QDir().mkpath(path);
    return path;
}

void FuzzEnvironment::drainPostedEvents()
{
    // An in-order run of many tasks posts one end after another; the bound only guards
    // against a harness fault, not against anything an input can do.
    for (int round = 0; round < 100000; ++round) {
        QCoreApplication::sendPostedEvents();
        if (FuzzProgramTask::pendingEnds() == 0)
            break;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int FuzzEnvironment::verdict(const QString &problem)
{
    if (problem.isEmpty())
        return 0;
    std::fprintf(stderr, "%s\n", problem.toLocal8Bit().constData());
    std::abort();
}
