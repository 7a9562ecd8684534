#pragma once

#include "host/CommandRunner.h"
#include "host/SystemdUnit.h"

#include <QString>

#include <functional>

class QTextStream;

// The service's life under systemd: its unit file, and start, stop and start type
// through systemctl. Every systemctl call goes through the runner; the stop waits
// through the sleeper and measures its budget on Clock's steady clock.
class ServiceControl
{
public:
    enum class State { Stopped, StopPending, Running, Unknown };
    using Sleeper = std::function<void(int ms)>;

    static constexpr qint64 StopBudgetMs = 30000;
    static constexpr int PendingPollMs = 1000;
    static constexpr int StopPollMs = 250;

    explicit ServiceControl(CommandRunner &runner, const QString &unitFolder = SystemdUnit::defaultUnitFolder());

    void setSleeper(Sleeper sleeper) { m_sleep = std::move(sleeper); }
    // Where the stop prints its progress lines; nothing when unset.
    void setDiagnostics(QTextStream *out) { m_diagnostics = out; }

    QString unitFolder() const { return m_unitFolder; }
    QString unitFilePath() const;

    bool isInstalled() const;
    // From "systemctl is-active"; Unknown when systemctl gives no state. exitCode gets its exit code.
    State queryState(int *exitCode = nullptr);

    // Each returns whether it succeeded and, when not, why in *error.
    bool install(const QString &programPath, const QString &account, QString *error);
    bool remove(QString *error);
    bool start(QString *error);
    bool setAutomaticStart(bool automatic, QString *error);
    // Stops the running service and waits until it has stopped, at most StopBudgetMs from the
    // call on. A service that is already stopped is a failure.
    bool stop(QString *error);

private:
    CommandRunner::Result systemctl(const QStringList &arguments);
    void diagnostic(const QString &line);
    static QString reason(const CommandRunner::Result &result);

    CommandRunner &m_runner;
    QString m_unitFolder;
    Sleeper m_sleep;
    QTextStream *m_diagnostics = nullptr;
    CommandRunner::Result m_lastQuery;
};
