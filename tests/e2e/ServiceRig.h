#pragma once

#include <QByteArray>
#include <QHash>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <csignal>
#include <memory>

// A real VSLProSvc in the foreground with its data folder, runtime folder and a free
// loopback port of its own, and vestrelctl to talk to it. Everything lives in one
// temporary folder; every wait is bounded; the service is always ended, by SIGTERM or,
// when that does not work in time, SIGKILL.
class ServiceRig
{
public:
    struct Result
    {
        int code = -1;
        QString out;
        QString err;
    };

    // Only a bound for a start that went wrong: a start takes about a second, but writes
    // and syncs files, which on a machine busy writing (builds beside the tests) can take
    // many seconds.
    static constexpr int StartTimeoutMs = 60000;
    static constexpr int CommandTimeoutMs = 30000;

    ServiceRig();
    ~ServiceRig();

    bool isValid() const { return m_dir.isValid(); }
    QString dataDir() const { return m_dir.filePath(QStringLiteral("data")); }
    QString runtimeDir() const { return m_dir.filePath(QStringLiteral("run")); }
    QString socketPath() const { return runtimeDir() + QLatin1String("/vslpro_srv"); }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Where the service sends its records for the journal; nothing listens unless a test binds it.
    QString journalSocketPath() const { return m_dir.filePath(QStringLiteral("journal")); }
    quint16 port() const { return m_port; }

    // A port nothing listens on just now.
    static quint16 freePort();
    // Writes settings.xml with this port (before the first start).
    bool writeSettings(quint16 port);
    bool writeFile(const QString &name, const QByteArray &bytes);
    QByteArray readFile(const QString &relativePath) const;

    // A variable for the service's environment from the next start on.
    void setServiceEnvironment(const QString &name, const QString &value) { m_serviceEnvironment[name] = value; }

    // Starts the service and waits until it listens on both the socket and the port.
    bool start();
    // A second service on the same data folder, with its own runtime folder and port:
    // waits for it to end and returns its exit code and output (-1 when it kept running).
    Result startSecond();
    // SIGTERM (or another signal; again after a moment when times > 1, as an impatient
    // user does) and wait; true when it ended by itself with exit code 0.
    bool terminate(int signalNumber = SIGTERM, int times = 1);
    void kill();
    bool isRunning() const;
    // The service's process id; 0 when it does not run.
    qint64 pid() const;
    // What the service holds in memory (VmRSS), in bytes; -1 when it cannot be read.
    qint64 residentBytes() const;
    QString serviceOutput();

    // Runs vestrelctl with these arguments (the socket of this rig unless told otherwise).
    Result ctl(const QStringList &arguments, const QByteArray &input = QByteArray()) const;
    // The same, started and left running: the caller waits for it (bounded) and reads it.
    std::unique_ptr<QProcess> startCtl(const QStringList &arguments) const;
    // The user name vestrelctl introduces itself with.
    static QString user() { return QStringLiteral("e2e"); }

private:
    QProcessEnvironment environment(const QString &runtimeDir) const;

    QTemporaryDir m_dir;
    quint16 m_port = 0;
    QHash<QString, QString> m_serviceEnvironment;
    std::unique_ptr<QProcess> m_service;
    QByteArray m_output;
};
