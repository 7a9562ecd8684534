#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTextStream;
class ServiceControl;
class ServiceNotifier;

// The command line of the service program: install, remove, start, stop and start type
// of the systemd service, or running the server itself, under systemd or in the
// foreground. While the server runs, SIGTERM, SIGINT and SIGHUP end its event loop, and
// the notifier hears that the server is stopping.
class ServiceHost
{
public:
    // Runs the server until its event loop is asked to quit; returns the exit code.
    using Server = std::function<int()>;

    ServiceHost(ServiceControl &control, Server server);
    ~ServiceHost();

    // The absolute path written into the unit; by default this program's own file.
    void setProgramPath(const QString &path) { m_programPath = path; }
    // Whether systemd runs this process; by default whether INVOCATION_ID is set.
    void setStartedBySystemd(bool started) { m_startedBySystemd = started; }
    // Not owned; by default stdout and stderr.
    void setStreams(QTextStream *out, QTextStream *err);
    // Not owned; told when a signal ends the server. None by default.
    void setNotifier(ServiceNotifier *notifier) { m_notifier = notifier; }

    // arguments: the program name as typed, then the options. Returns the exit code.
    int run(const QStringList &arguments);

    static QString usageText(const QString &programName);

private:
    int install(const QString &account, const QString &password);
    int uninstall();
    int start();
    int terminate();
    int setStartType(bool automatic);
    int runServer();
    QString programPath() const;

    ServiceControl &m_control;
    Server m_server;
    QString m_programPath;
    bool m_startedBySystemd = false;
    ServiceNotifier *m_notifier = nullptr;
    std::unique_ptr<QTextStream> m_stdout;
    std::unique_ptr<QTextStream> m_stderr;
    QTextStream *m_out = nullptr;
    QTextStream *m_err = nullptr;
};
