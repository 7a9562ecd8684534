#include "core/ConnectionServer.h"
#include "core/Core.h"
#include "host/ProcessCommandRunner.h"
#include "host/ServiceControl.h"
#include "host/ServiceHost.h"
#include "platform/LogindPowerControl.h"
#include "platform/Platform.h"
#include "platform/ProcProcessTable.h"
#include "platform/TimerfdWakeTimer.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QTextStream>

namespace {

int runServer(QCoreApplication &app)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Only the running server reaches the real machine; the control commands never do.
    LogindPowerControl power(QDBusConnection::systemBus());
    ProcProcessTable processes;
    Platform::setPower(&power);
    Platform::setProcessTable(&processes);
    Platform::setWakeTimerFactory(&TimerfdWakeTimer::create);

    int code = 0;
    {
        Core core;
        if (!core.startUp()) {
            err << core.errorString() << Qt::endl;
            code = 1;
        } else {
            const ConnectionServer &server = core.server();
            out << "Data folder: " << core.dataFolder() << Qt::endl;
            if (server.isLocalListening())
                out << "Listening on local socket " << server.localSocketPath() << Qt::endl;
            else
                err << "Could not listen on a local socket (runtime folder: " << core.runtimeFolder() << ")"
                    << Qt::endl;
            if (server.isTcpListening())
                out << "Listening on TCP port " << server.tcpPort() << " (all IPv4 addresses)" << Qt::endl;
            else
                err << "Could not listen on TCP port " << core.config().portTcp << Qt::endl;
            code = app.exec();
        }
    }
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

    ProcessCommandRunner runner;
    ServiceControl control(runner);
    ServiceHost host(control, [&app] { return runServer(app); });
    return host.run(app.arguments());
}
