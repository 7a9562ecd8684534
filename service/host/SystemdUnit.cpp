/*
 * Builds the text of the systemd unit file for the service and checks the two values the caller
 * puts into it. text() writes a unit that runs the program through execPath() and, when an account
 * is given, under that user; it returns an empty string when either value is refused.
 */
#include "host/SystemdUnit.h"

#include <QRegularExpression>

QString SystemdUnit::text(const QString &programPath, const QString &account)
{
    const QString exec = execPath(programPath);
    // An empty account leaves out User= and so needs no check; a relative path or a path with
    // control characters makes execPath() empty.
    if (exec.isEmpty() || (!account.isEmpty() && !isValidAccount(account)))
        return {};

    QString unit;
    unit += QStringLiteral("# ") + displayName() + QLatin1Char('\n');
    unit += QStringLiteral("[Unit]\n");
    unit += QStringLiteral("Description=") + description() + QLatin1Char('\n');
    unit += QStringLiteral("After=network.target\n");
    unit += QStringLiteral("\n[Service]\n");
    unit += QStringLiteral("Type=simple\n");
    unit += QStringLiteral("ExecStart=") + exec + QLatin1Char('\n');
    if (!account.isEmpty())
        unit += QStringLiteral("User=") + account + QLatin1Char('\n');
    // SIGTERM ends the event loop and the server saves its jobs; give it the time that
    // the stop command waits as well before systemd kills it.
    unit += QStringLiteral("TimeoutStopSec=30\n");
    unit += QStringLiteral("\n[Install]\n");
    // Tying the unit to multi-user.target is what lets enabling it start the service at boot.
    unit += QStringLiteral("WantedBy=multi-user.target\n");
    return unit;
}

QString SystemdUnit::execPath(const QString &programPath)
{
    if (!programPath.startsWith(QLatin1Char('/')))
        return {};
    // A path made only of these characters needs no quoting and is written as given.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9/._+,:@-]+$"));
    if (plain.match(programPath).hasMatch())
        return programPath;

    // Other paths are put in double quotes: backslash and quote get a backslash, and '%' and '$'
    // are doubled, so "/opt/a b%" becomes "/opt/a b%%" with quotes around it.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : programPath) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return {};
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            quoted += QLatin1Char('\\');
        else if (c == QLatin1Char('%') || c == QLatin1Char('$'))
            quoted += c;
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return quoted;
}

bool SystemdUnit::isValidAccount(const QString &account)
{
    // The first character may not be '.' or '-', and the name is 1 to 256 characters long.
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.-]{0,255}$"));
    return valid.match(account).hasMatch();
}
