/*
 * Drives the systemd unit through systemctl, each call passed to the injected CommandRunner, and
 * writes the unit file with AtomicFile into the unit folder. queryState keeps its last systemctl
 * result in m_lastQuery, which stop uses to explain a failed query. stop polls queryState through
 * the injected sleeper, first while another stop is pending and then after its own non-blocking
 * stop, all within one budget measured on the current Clock.
 */
#include "host/ServiceControl.h"

#include "base/AtomicFile.h"
#include "base/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QThread>

// The default sleeper blocks the calling thread; tests replace it through setSleeper.
ServiceControl::ServiceControl(CommandRunner &runner, const QString &unitFolder)
    : m_runner(runner), m_unitFolder(unitFolder), m_sleep([](int ms) { QThread::msleep(ulong(ms)); })
{
}

QString ServiceControl::unitFilePath() const
{
    return m_unitFolder + QLatin1Char('/') + SystemdUnit::unitName();
}

bool ServiceControl::isInstalled() const
{
    return QFileInfo(unitFilePath()).isFile();
}

ServiceControl::State ServiceControl::queryState(int *exitCode)
{
    m_lastQuery = systemctl({QStringLiteral("is-active"), SystemdUnit::unitName()});
    if (exitCode)
        *exitCode = m_lastQuery.exitCode;
    const QString state = m_lastQuery.output.section(QLatin1Char('\n'), 0, 0).trimmed();
    // Only the first output line counts. A failed unit is not running, so it counts as Stopped;
    // any other state, empty output included, is Unknown.
    if (state == QLatin1String("inactive") || state == QLatin1String("failed"))
        return State::Stopped;
    if (state == QLatin1String("deactivating"))
        return State::StopPending;
    if (state == QLatin1String("active") || state == QLatin1String("activating") ||
        state == QLatin1String("reloading") || state == QLatin1String("refreshing") ||
        state == QLatin1String("maintenance"))
        return State::Running;
    return State::Unknown;
}

bool ServiceControl::install(const QString &programPath, const QString &account, QString *error)
{
    const QString text = SystemdUnit::text(programPath, account);
    // An empty unit text means SystemdUnit refused an input: an empty execPath blames the program
    // path, otherwise the account is blamed.
    if (text.isEmpty()) {
        *error = SystemdUnit::execPath(programPath).isEmpty()
                     ? QStringLiteral("the program path cannot be used in a unit file: %1").arg(programPath)
                     : QStringLiteral("not a valid account name: %1").arg(account);
        return false;
    }
    const QString path = unitFilePath();
    if (!QDir().mkpath(m_unitFolder) || !AtomicFile::write(path, text.toUtf8())) {
        *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    // Readable by everyone, writable only by its owner (0644).
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);

    const CommandRunner::Result reload = systemctl({QStringLiteral("daemon-reload")});
    if (reload.exitCode != 0) {
        // A unit that systemd has not taken would make the next install say "already installed".
        QFile::remove(path);
        *error = reason(reload);
        return false;
    }
    return true;
}

bool ServiceControl::remove(QString *error)
{
    // Drops the links that start it at boot; they would dangle once the file is gone.
    systemctl({QStringLiteral("disable"), SystemdUnit::unitName()});
    if (!QFile::remove(unitFilePath())) {
        *error = QStringLiteral("cannot remove %1").arg(unitFilePath());
        return false;
    }
    // The reload's result is ignored: the file is gone already.
    systemctl({QStringLiteral("daemon-reload")});
    return true;
}

bool ServiceControl::start(QString *error)
{
    // A non-zero exit becomes the error, in systemctl's own words where it gave any.
    const CommandRunner::Result result = systemctl({QStringLiteral("start"), SystemdUnit::unitName()});
    if (result.exitCode != 0) {
        *error = reason(result);
        return false;
    }
    return true;
}

bool ServiceControl::setAutomaticStart(bool automatic, QString *error)
{
    const QString verb = automatic ? QStringLiteral("enable") : QStringLiteral("disable");
    const CommandRunner::Result result = systemctl({verb, SystemdUnit::unitName()});
    if (result.exitCode != 0) {
        *error = reason(result);
        return false;
    }
    return true;
}

bool ServiceControl::stop(QString *error)
{
    const Clock &clock = Clock::current();
    const qint64 begin = clock.monotonicMs();
    // The budget runs from this call, so time spent waiting on another stop counts against the one
    // this call sends.
    const auto overBudget = [&] { return clock.monotonicMs() - begin > StopBudgetMs; };
    const auto queryFailed = [&](int code) {
        diagnostic(QStringLiteral("systemctl is-active failed (%1)\n").arg(code));
        *error = reason(m_lastQuery);
        return false;
    };

    int code = 0;
    State state = queryState(&code);
    if (state == State::Unknown)
        return queryFailed(code);
    if (state == State::Stopped) {
        diagnostic(QStringLiteral("Service is already stopped.\n"));
        *error = QStringLiteral("%1 is not running").arg(SystemdUnit::unitName());
        return false;
    }

    // Someone else is stopping it already: wait for that stop rather than start another.
    while (state == State::StopPending) {
        diagnostic(QStringLiteral("Service stop pending...\n"));
        m_sleep(PendingPollMs);
        state = queryState(&code);
        if (state == State::Unknown)
            return queryFailed(code);
        // A pending stop that ends here counts as this call's success; no systemctl stop is sent.
        if (state == State::Stopped) {
            diagnostic(QStringLiteral("Service stopped successfully.\n"));
            return true;
        }
        // The check comes after each poll, so the call can run past StopBudgetMs by up to one poll
        // interval and a query.
        if (overBudget()) {
            diagnostic(QStringLiteral("Service stop timed out.\n"));
            *error = QStringLiteral("the service did not stop in time");
            return false;
        }
    }

    // systemd stops the units that depend on this one by itself. --no-block keeps the wait
    // inside our own budget instead of systemd's stop time-out.
    const CommandRunner::Result stopped =
        systemctl({QStringLiteral("stop"), QStringLiteral("--no-block"), SystemdUnit::unitName()});
    if (stopped.exitCode != 0) {
        diagnostic(QStringLiteral("systemctl stop failed (%1)\n").arg(stopped.exitCode));
        *error = reason(stopped);
        return false;
    }
    // state still holds Running here, so the loop sleeps before its first check.
    while (state != State::Stopped) {
        m_sleep(StopPollMs);
        state = queryState(&code);
        if (state == State::Unknown)
            return queryFailed(code);
        // At 250 ms between polls, about 120 polls at most fit into the 30000 ms budget before the
        // call gives up.
        if (state != State::Stopped && overBudget()) {
            diagnostic(QStringLiteral("Wait timed out\n"));
            *error = QStringLiteral("the service did not stop in time");
            return false;
        }
    }
    return true;
}

CommandRunner::Result ServiceControl::systemctl(const QStringList &arguments)
{
    return m_runner.run(QStringLiteral("systemctl"), arguments);
}

void ServiceControl::diagnostic(const QString &line)
{
    // Without a stream the lines are dropped; flushing each line shows progress while stop is
    // still waiting.
    if (m_diagnostics) {
        *m_diagnostics << line;
        m_diagnostics->flush();
    }
}

QString ServiceControl::reason(const CommandRunner::Result &result)
{
    // The most telling text wins: standard error, then standard output, then the exit code, e.g.
    // "systemctl ended with exit code 5".
    QString text = result.errorOutput.trimmed();
    if (text.isEmpty())
        text = result.output.trimmed();
    if (text.isEmpty())
        text = QStringLiteral("systemctl ended with exit code %1").arg(result.exitCode);
    return text;
}
