/*
 * Builds the text of the systemd unit from the compiled-in template. execPath() turns the program
 * path into the first word of ExecStart=, and isValidAccount() gates the optional User= line.
 * text() then puts both into the template in place of its ExecStart line. Any input that fails
 * these checks yields an empty string, never a partial unit.
 */
#include "host/SystemdUnit.h"

#include "host/SystemdUnitTemplate.h"

#include <QRegularExpression>

QString SystemdUnit::text(const QString &programPath, const QString &account)
{
    const QString exec = execPath(programPath);
    if (exec.isEmpty() || (!account.isEmpty() && !isValidAccount(account)))
        return {};

    // The packaged unit is the same template with the installed program's path, filled
    // in by the build; only the -i command adds an account.
    QString service = QStringLiteral("ExecStart=") + exec + QLatin1Char('\n');
    if (!account.isEmpty())
        service += QStringLiteral("User=") + account + QLatin1Char('\n');
    QString unit = QString::fromUtf8(SystemdUnitTemplate::text);
    unit.replace(QStringLiteral("ExecStart=@VSL_EXEC_START@\n"), service);
    return unit;
}

QString SystemdUnit::execPath(const QString &programPath)
{
    if (!programPath.startsWith(QLatin1Char('/')))
        return {};
    // Paths made only of these characters need no quoting; for example, /usr/bin/prog passes
    // through unchanged.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9/._+,:@-]+$"));
    if (plain.match(programPath).hasMatch())
        return programPath;

    QString quoted = QStringLiteral("\"");
    for (const QChar c : programPath) {
        // Control characters, above all a newline, would end the ExecStart= line early, so such a
        // path is refused.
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
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.-]{0,255}$"));
    return valid.match(account).hasMatch();
}
