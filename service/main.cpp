#include "host/ProcessCommandRunner.h"
#include "host/ServiceControl.h"
#include "host/ServiceHost.h"
#include "platform/LogindPowerControl.h"
#include "platform/Platform.h"
#include "platform/ProcProcessTable.h"
#include "platform/TimerfdWakeTimer.h"

#include <QCoreApplication>
#include <QDBusConnection>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);

    ProcessCommandRunner runner;
    ServiceControl control(runner);
    ServiceHost host(control, [&app] {
        // Only the running server reaches the real machine; the control commands never do.
        LogindPowerControl power(QDBusConnection::systemBus());
        ProcProcessTable processes;
        Platform::setPower(&power);
        Platform::setProcessTable(&processes);
        Platform::setWakeTimerFactory(&TimerfdWakeTimer::create);
        const int code = app.exec();
        Platform::setWakeTimerFactory(nullptr);
        Platform::setProcessTable(nullptr);
        Platform::setPower(nullptr);
        return code;
    });
    return host.run(app.arguments());
}
