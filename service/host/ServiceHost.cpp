/*
 * Parses the service program's command line and dispatches it either to a systemd control action
 * or to running the server. Each action asks ServiceControl, reports success on the out stream and
 * failure, with the control's error text, on the err stream, and returns an exit code. Both
 * streams default to owned stdout and stderr wrappers, which setStreams() can replace. runServer()
 * keeps a SignalWatcher alive for as long as the server function runs.
 */
#include "host/ServiceHost.h"

#include "host/ServiceControl.h"
#include "host/ServiceNotifier.h"
#include "host/SignalWatcher.h"
#include "host/SystemdUnit.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

namespace {

// Exit codes of the control commands.
constexpr int Ok = 0;
// Installing and removing report failure with the same code.
constexpr int InstallFailed = -1;
constexpr int RemoveFailed = -1;
constexpr int StartFailed = -4;

// Puts the service name in place of %1 in format.
QString withName(const char *format)
{
    return QString::fromLatin1(format).arg(SystemdUnit::serviceName());
}

} // namespace

// Any non-empty INVOCATION_ID marks a process that systemd started; m_out and m_err start on the
// owned stream wrappers.
ServiceHost::ServiceHost(ServiceControl &control, Server server)
    : m_control(control), m_server(std::move(server)),
      m_startedBySystemd(!qEnvironmentVariableIsEmpty("INVOCATION_ID")),
      m_stdout(std::make_unique<QTextStream>(stdout)), m_stderr(std::make_unique<QTextStream>(stderr)),
      m_out(m_stdout.get()), m_err(m_stderr.get())
{
}

ServiceHost::~ServiceHost() = default;

void ServiceHost::setStreams(QTextStream *out, QTextStream *err)
{
    // Passing null for either stream goes back to its default.
    m_out = out ? out : m_stdout.get();
    m_err = err ? err : m_stderr.get();
}

QString ServiceHost::usageText(const QString &programName)
{
    return QStringLiteral("\nService usage: %1 -[i|u|s|t]\n").arg(programName) +
           QStringLiteral("(Optionally) Install by user account: -i [account] [password]\n\n"
                          " -i Install\n"
                          " -u Uninstall\n"
                          " -s Start\n"
                          " -t Terminate\n"
                          " -m Enable manual startup\n"
                          " -a Enable automatic startup\n"
                          " -f Run in the foreground\n");
}

int ServiceHost::run(const QStringList &arguments)
{
    // Set on every run, so the control's diagnostics follow any stream chosen through setStreams()
    // beforehand.
    m_control.setDiagnostics(m_out);
    const QString programName = arguments.value(0);
    // The option is lower-cased, so "-S" acts like "-s"; value() gives an empty string for a
    // missing argument.
    const QString option = arguments.value(1).toLower();
    int code = Ok;
    if (arguments.size() < 2) {
        *m_out << usageText(programName);
        m_out->flush();
        // Only systemd runs the server without an option; from a console this is help.
        code = m_startedBySystemd ? runServer() : Ok;
    } else if (option == QLatin1String("-s")) {
        code = start();
    } else if (option == QLatin1String("-i")) {
        // A missing account or password arrives here as an empty string.
        code = install(arguments.value(2), arguments.value(3));
    } else if (option == QLatin1String("-u")) {
        code = uninstall();
    } else if (option == QLatin1String("-t")) {
        code = terminate();
    } else if (option == QLatin1String("-a")) {
        code = setStartType(true);
    } else if (option == QLatin1String("-m")) {
        code = setStartType(false);
    } else if (option == QLatin1String("-f")) {
        code = runServer();
    } else {
        *m_out << usageText(programName);
    }
    // Both streams buffer, so whatever was written is flushed before the exit code goes back.
    m_out->flush();
    m_err->flush();
    return code;
}

int ServiceHost::install(const QString &account, const QString &password)
{
    // Installing an installed service is reported but still counts as success.
    if (m_control.isInstalled()) {
        *m_err << withName("%1 service is already installed\n");
        return Ok;
    }
    if (!password.isEmpty())
        *m_err << QStringLiteral("The password is not needed and was ignored: systemd starts the service as the "
                                 "account without one.\n");
    QString error;
    if (!m_control.install(programPath(), account, &error)) {
        *m_err << withName("%1 service could not be installed\n") << error << '\n';
        return InstallFailed;
    }
    *m_out << withName("%1 service has been installed\n");
    // Flushed so the success line is out before any start type error on the other stream.
    m_out->flush();
    // Installed services start at boot, as they did before the start type was chosen.
    if (!m_control.setAutomaticStart(true, &error))
        *m_err << QStringLiteral("The service startup type could not be changed: ") << error << '\n';
    // A start type that could not be set is reported, but the install still counts as success.
    return Ok;
}

int ServiceHost::uninstall()
{
    // Removing a service that is not installed is reported but still counts as success.
    if (!m_control.isInstalled()) {
        *m_err << withName("The service %1 is not installed\n");
        return Ok;
    }
    QString error;
    const ServiceControl::State state = m_control.queryState();
    // The service is only stopped while it runs or is already stopping; in any other state the
    // removal goes straight ahead.
    if (state == ServiceControl::State::Running || state == ServiceControl::State::StopPending) {
        // A failed stop is reported and the removal goes on: the unit file goes either way.
        if (!m_control.stop(&error))
            *m_err << QStringLiteral("The service could not be stopped: ") << error << '\n';
    }
    if (!m_control.remove(&error)) {
        *m_err << withName("%1 service could not be uninstalled\n") << error << '\n';
        return RemoveFailed;
    }
    *m_out << withName("%1 service has been uninstalled\n");
    return Ok;
}

int ServiceHost::start()
{
    QString error;
    if (!m_control.start(&error)) {
        *m_err << withName("%1 service could not start\n") << error << '\n';
        return StartFailed;
    }
    *m_out << withName("%1 service has been started\n");
    return Ok;
}

int ServiceHost::terminate()
{
    QString error;
    if (!m_control.stop(&error)) {
        // The out stream is flushed first so its earlier lines come before the error.
        m_out->flush();
        *m_err << QStringLiteral("The service could not be stopped: ") << error << '\n';
        return Ok;
    }
    *m_out << withName("%1 service has been stopped\n");
    return Ok;
}

int ServiceHost::setStartType(bool automatic)
{
    QString error;
    // A failed change is reported on the err stream, and the exit code is still Ok.
    if (!m_control.setAutomaticStart(automatic, &error)) {
        *m_err << QStringLiteral("The service startup type could not be changed: ") << error << '\n';
        return Ok;
    }
    *m_out << (automatic ? withName("%1 service is set to automatic startup\n")
                         : withName("%1 service is set to manual startup\n"));
    return Ok;
}

int ServiceHost::runServer()
{
    // The watcher lives until the server function returns; its destruction undoes the handlers.
    SignalWatcher watcher;
    // The lambda keeps the notifier pointer, so a notifier that is set must outlive the server
    // run.
    if (m_notifier)
        QObject::connect(&watcher, &SignalWatcher::signalReceived, [this] { m_notifier->notifyStopping(); });
    // The server runs even without the watcher, for instance while another watcher is active.
    if (!watcher.isActive())
        qWarning("SIGTERM, SIGINT and SIGHUP cannot be caught: the server will not save when stopped");
    m_err->flush();
    // Without a server function there is nothing to run, and the code is Ok.
    return m_server ? m_server() : Ok;
}

QString ServiceHost::programPath() const
{
    // A path set through setProgramPath() wins over both lookups.
    if (!m_programPath.isEmpty())
        return m_programPath;
    // Our own file wherever we were started from, never the current folder.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    // Without an application object, the /proc/self/exe link is resolved; canonicalFilePath()
    // gives an empty string when that fails, and the unit text then refuses it.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}
