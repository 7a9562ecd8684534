/*
 * Sets up and runs the job service. main hands ServiceHost a callback that runs the server, with a
 * journal on stderr and a systemd notifier. runServer installs the Linux back ends in Platform:
 * power control, the process table, wake timers and the tracker for programs' processes. It then
 * builds Core, sends each failed use to the journal, starts up, reports its listeners, signals
 * readiness and runs the event loop. Core lives in an inner block, so it is destroyed before the
 * Platform pointers it may use are cleared.
 */
#include "core/ConnectionServer.h"
#include "core/Core.h"
#include "core/FailureWatch.h"
#include "host/FailureJournal.h"
#include "host/JournalMessageHandler.h"
#include "host/JournalStream.h"
#include "host/ProcessCommandRunner.h"
#include "host/ServiceControl.h"
#include "host/ServiceHost.h"
#include "host/SystemdNotifier.h"
#include "platform/CgroupUseTracker.h"
#include "platform/LogindPowerControl.h"
#include "platform/LogindSleepWatch.h"
#include "platform/Platform.h"
#include "platform/ProcProcessTable.h"
#include "platform/SubreaperUseTracker.h"
#include "platform/TimerfdWakeTimer.h"
#include "platform/TimerfdWallClockWatch.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QStringList>

#include <memory>
#include <unistd.h>

namespace {

using Priority = JournalStream::Priority;

// A cgroup of its own for each use where systemd delegates the service's cgroup to it;
// otherwise the service adopts what programs leave behind as their child subreaper.
std::unique_ptr<UseProcessTracker> makeUseProcessTracker(JournalStream &out, JournalStream &err)
{
    // forThisService fills why when it declines, and the subreaper message below repeats that
    // reason.
    QString why;
    if (std::unique_ptr<CgroupUseTracker> cgroups = CgroupUseTracker::forThisService(&why)) {
        out.write(Priority::Info, QStringLiteral("Programs run in cgroups below ") + cgroups->base());
        return cgroups;
    }
    // The subreaper tracker is returned even when it is not valid, so the service still runs, only
    // with a warning.
    auto subreaper = std::make_unique<SubreaperUseTracker>();
    if (subreaper->isValid())
        out.write(Priority::Info, QStringLiteral("Programs' processes are followed as their subreaper (%1)").arg(why));
    else
        err.write(Priority::Warning,
                  QStringLiteral("Cannot follow what programs leave behind: ") + subreaper->errorString());
    return subreaper;
}

// Returns 1 when Core fails to start up, otherwise the event loop's exit code.
int runServer(QCoreApplication &app, ServiceNotifier &notifier)
{
    JournalStream out(STDOUT_FILENO);
    JournalStream err(STDERR_FILENO);
    // Only the running server reaches the real machine; the control commands never do.
    LogindPowerControl power(QDBusConnection::systemBus());
    ProcProcessTable processes;
    // Every Platform setter runs before Core is built, so Core and its jobs find the back ends in
    // place from the start.
    Platform::setPower(&power);
    Platform::setProcessTable(&processes);
    Platform::setWakeTimerFactory(&TimerfdWakeTimer::create);
    // What ends the service's sleep between due moments early.
    TimerfdWallClockWatch clockWatch;
    LogindSleepWatch sleepWatch(QDBusConnection::systemBus());
    // A failed clock watch is only a warning; the service keeps running without it.
    if (!clockWatch.isValid())
        err.write(Priority::Warning, QStringLiteral("Cannot watch for wall clock changes: ") + clockWatch.errorString());
    // Made before Core and gone after it: the tasks' programs are ended with Core.
    const std::unique_ptr<UseProcessTracker> useTracker = makeUseProcessTracker(out, err);
    Platform::setUseProcessTracker(useTracker.get());

    // Every failed use once in the journal at warning priority: with fields of its own
    // where the journal listens, as a line on stderr otherwise.
    FailureJournal failures(err, JournalSender::isAvailable() ? std::make_unique<JournalSender>() : nullptr);

    int code = 0;
    {
        Core core;
        core.setWallClockWatch(&clockWatch);
        core.setSleepWatch(&sleepWatch);
        // This is connected before startUp, so every useFailed that Core emits from then on
        // reaches the journal.
        QObject::connect(&core.failureWatch(), &FailureWatch::useFailed,
                         [&failures](const FailedUse &use) { failures.report(use); });
        if (!core.startUp()) {
            err.write(Priority::Error, core.errorString());
            code = 1;
        } else {
            const ConnectionServer &server = core.server();
            out.write(Priority::Info, QStringLiteral("Data folder: ") + core.dataFolder());
            // Gathers each listener that opened, for the readiness message.
            QStringList listening;
            if (server.isLocalListening()) {
                out.write(Priority::Notice, QStringLiteral("Listening on local socket ") + server.localSocketPath());
                listening << server.localSocketPath();
            } else {
                err.write(Priority::Warning, QStringLiteral("Could not listen on a local socket (runtime folder: %1)")
                                                 .arg(core.runtimeFolder()));
            }
            if (server.isTcpListening()) {
                out.write(Priority::Notice,
                          QStringLiteral("Listening on TCP port %1 (all IPv4 addresses)").arg(server.tcpPort()));
                listening << QStringLiteral("TCP port %1").arg(server.tcpPort());
            } else {
                err.write(Priority::Warning,
                          QStringLiteral("Could not listen on TCP port %1").arg(core.config().portTcp));
            }
            // Readiness is sent even with no listener, for example "Listening on <socket path> and
            // TCP port <n>".
            notifier.notifyReady(listening.isEmpty()
                                     ? QStringLiteral("Running without listeners")
                                     : QStringLiteral("Listening on ") + listening.join(QStringLiteral(" and ")));
            code = app.exec();
        }
    }
    // The pointers are cleared in the reverse order of setting, once Core is gone.
    Platform::setUseProcessTracker(nullptr);
    Platform::setWakeTimerFactory(nullptr);
    Platform::setProcessTable(nullptr);
    Platform::setPower(nullptr);
    return code;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("VSLProSvc"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VSL_VERSION));
    JournalStream journal(STDERR_FILENO);
    JournalMessageHandler messages(journal);
    SystemdNotifier notifier;

    ProcessCommandRunner runner;
    ServiceControl control(runner);
    // runServer runs only when the host calls this callback; the notifier it uses is the same one
    // the host is given.
    ServiceHost host(control, [&app, &notifier] { return runServer(app, notifier); });
    host.setNotifier(&notifier);
    return host.run(app.arguments());
}
