#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class ClientIdentity;
class JobRegistry;
class Request;
class ServerConfig;
class UseHistory;

// What the service does with each admitted request, and what it answers. Every value
// put into an answer is escaped, so any job name, log line or process name arrives
// intact at an XML parser. It changes the jobs and the settings it is given and says so;
// keeping them on disk and listening at a new port are left to whoever owns them.
// Whatever a client changes goes into the log with who changed it; what only reads
// leaves the log alone.
class RequestHandler : public QObject
{
    Q_OBJECT

public:
    // Moves the TCP listener to port; false, with the reason in error, when it stays where it was.
    using PortChange = std::function<bool(int port, QString *error)>;

    RequestHandler(JobRegistry &registry, ServerConfig &config, QObject *parent = nullptr);

    // Until this is set, a new port is only recorded.
    void setPortChange(PortChange change) { m_portChange = std::move(change); }
    // Where History requests are answered from and renamed or removed jobs are told to; not owned.
    void setHistory(UseHistory *history) { m_history = history; }

    // request: a message that passed the authorization gate. client is the connection's
    // record of who is connected, which ClientInfo adds to. Returns the answers, in the
    // order to send them.
    QStringList handle(const Request &request, ClientIdentity &client);

signals:
    // An UpdateSettings request went through; the settings are to be saved.
    void settingsChanged();

private:
    // windowMs: over how long the usage figures are wanted (0: the newest sample's).
    QStringList refresh(int windowMs);
    QString settings() const;
    void updateSettings(const Request &request, const ClientIdentity &client);
    // Start, Stop, ToggleStatus and Remove of the job at position, or its task at sub.
    void actOnJob(const QString &type, int position, int sub, const ClientIdentity &client);
    static void logChange(const QString &what, const ClientIdentity &client);
    QString history(const Request &request) const;

    JobRegistry &m_registry;
    // Whether the last job list sent left jobs out; said in the log when that changes.
    bool m_jobListCut = false;
    ServerConfig &m_config;
    PortChange m_portChange;
    UseHistory *m_history = nullptr;
};
