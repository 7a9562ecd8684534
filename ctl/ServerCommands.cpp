#include "ctl/ServerCommands.h"

#include "ctl/ConsoleText.h"
#include "ctl/CtlArguments.h"
#include "ctl/CtlSession.h"
#include "ctl/ExitCode.h"
#include "ctl/PasswordSource.h"
#include "ctl/ServerSettings.h"
#include "protocol/PasswordDigest.h"

#include <QDomDocument>
#include <QTextStream>
#include <QThread>

namespace {

// The service may take whole samples up to this much before the window asked for; the
// wait covers that too, so the window still opens after we connected.
constexpr int kWindowLeadMs = 250;

} // namespace

ServerCommands::ServerCommands(CtlSession &session, const CtlArguments &args, QTextStream &out, QTextStream &err)
    : m_session(session), m_args(args), m_out(out), m_err(err)
{
}

bool ServerCommands::status()
{
    if (!m_session.open())
        return false;
    // The figures are rates: they cover a window that opens once we are connected and idle,
    // so that neither this program's own start nor a sample taken long ago is in them.
    // The raw answer is for scripts that want the jobs at once (bash completion among them):
    // it comes without the wait, its figures with the window of the service's newest sample.
    const int windowMs = m_args.xml ? 0 : m_session.options().usageWindowMs;
    if (windowMs > 0)
        QThread::msleep(ulong(windowMs + kWindowLeadMs));
    QString answer;
    QStringList logLines;
    const std::optional<StatusReport> report =
        m_session.refresh(&answer, m_args.xml ? nullptr : &logLines, windowMs);
    if (!report)
        return false;
    // Not a failure of this command: the jobs shown are the service's, only not on disk yet.
    for (const QString &warning : StatusReport::saveWarnings(logLines))
        m_err << ConsoleText::clean(warning) << '\n';
    if (m_args.xml) {
        // Laid out for reading, one element per line.
        QDomDocument layout;
        layout.setContent(answer);
        m_out << layout.toString(1);
        return true;
    }
    if (m_args.json) {
        m_out << report->json();
        return true;
    }
    m_out << report->usageLine() << "\n\n" << report->table();
    return true;
}

bool ServerCommands::log()
{
    if (!m_session.open())
        return false;
    const std::optional<QStringList> lines = m_session.logLines();
    if (!lines)
        return false;
    for (const QString &line : *lines) {
        // The TAB after the time is the one control character that belongs in a line.
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab < 0)
            m_out << ConsoleText::clean(line) << '\n';
        else
            m_out << ConsoleText::clean(line.left(tab)) << '\t' << ConsoleText::clean(line.mid(tab + 1)) << '\n';
    }
    return true;
}

bool ServerCommands::processes()
{
    if (!m_session.open())
        return false;
    const std::optional<QStringList> names = m_session.processes();
    if (!names)
        return false;
    for (const QString &name : *names)
        m_out << ConsoleText::clean(name) << '\n';
    return true;
}

bool ServerCommands::settings()
{
    ServerSettings::Change change;
    change.port = m_args.newPort;
    change.remoteAccess = m_args.remoteAccess;
    change.bandwidthKbit = m_args.bandwidthKbit;
    change.clearLog = m_args.clearLog;
    change.keepLogDays = m_args.keepLogDays;
    change.historyUses = m_args.historyUses;
    change.historyDays = m_args.historyDays;
    change.historyMegabytes = m_args.historyMegabytes;
    change.metricsFile = m_args.metricsFile;
    std::optional<QString> password;
    if (m_args.newPasswordFile) {
        QString error;
        password = PasswordSource::readFile(*m_args.newPasswordFile, &error);
        if (!password)
            return m_session.fail(ExitUsage, error);
        change.accessHash = password->isEmpty() ? QString() : PasswordDigest::of(*password);
    }

    if (!m_session.open())
        return false;
    if (!m_args.changesSettings()) {
        show(m_session.openingSettings());
        return true;
    }
    const std::optional<ServerSettings> after =
        m_session.sendAndSync(m_session.openingSettings().updateRequest(change));
    if (!after)
        return false;

    QStringList refused;
    if (change.port && after->port != *change.port)
        refused << QStringLiteral("TCP port %1 (it has %2)").arg(*change.port).arg(after->port);
    if (change.remoteAccess && after->remoteAccess != *change.remoteAccess)
        refused << QStringLiteral("remote access %1").arg(*change.remoteAccess ? "on" : "off");
    if (change.bandwidthKbit && after->bandwidthKbit >= 0 && after->bandwidthKbit != *change.bandwidthKbit)
        refused
            << QStringLiteral("bandwidth %1 kbit/s (it has %2)").arg(*change.bandwidthKbit).arg(after->bandwidthKbit);
    if (change.keepLogDays && after->keepLogDays != change.keepLogDays)
        refused << (after->keepLogDays ? QStringLiteral("keeping logs %1 days (it keeps them %2)")
                                             .arg(*change.keepLogDays)
                                             .arg(*after->keepLogDays)
                                       : QStringLiteral("keeping logs %1 days (the service has no such setting)")
                                             .arg(*change.keepLogDays));
    const auto checkHistory = [&refused](const std::optional<int> &asked, const std::optional<int> &got,
                                         const char *what) {
        if (!asked || got == asked)
            return;
        refused << (got ? QStringLiteral("run history %1 %2 (it keeps %3)")
                              .arg(*asked)
                              .arg(QLatin1String(what))
                              .arg(*got)
                        : QStringLiteral("run history %1 %2 (the service keeps no run history)")
                              .arg(*asked)
                              .arg(QLatin1String(what)));
    };
    checkHistory(change.historyUses, after->historyUses, "uses per job");
    checkHistory(change.historyDays, after->historyDays, "days");
    checkHistory(change.historyMegabytes, after->historyMegabytes, "MB");
    if (change.metricsFile && after->metricsFile != change.metricsFile)
        refused << (after->metricsFile ? QStringLiteral("metrics file '%1'").arg(ConsoleText::clean(*change.metricsFile))
                                       : QStringLiteral("metrics file (the service writes no metrics)"));
    if (password && after->passwordSet == password->isEmpty())
        refused << (password->isEmpty() ? QStringLiteral("removing the password") : QStringLiteral("the new password"));
    if (!refused.isEmpty())
        return m_session.fail(ExitFailed,
                              QStringLiteral("the service did not take: ") + refused.join(QLatin1String(", ")));

    if (m_args.clearLog && !m_args.json)
        m_out << "Today's event log is cleared.\n";
    if (change.bandwidthKbit && after->bandwidthKbit < 0)
        m_err << "vestrelctl: note: the service has no network probe; the bandwidth has no effect\n";
    show(*after);
    return true;
}

void ServerCommands::show(const ServerSettings &settings)
{
    if (m_args.json)
        m_out << settings.json();
    else
        m_out << settings.text();
}
