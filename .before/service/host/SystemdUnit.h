#pragma once

#include <QString>

// The unit file that makes this program a systemd service, and the checks that keep
// hostile text out of it. Its text is share/VSLProSvc.service.in, compiled in.
class SystemdUnit
{
public:
    static QString serviceName() { return QStringLiteral("VSLProSvc"); }
    static QString unitName() { return serviceName() + QStringLiteral(".service"); }
    static QString defaultUnitFolder() { return QStringLiteral("/etc/systemd/system"); }

    // The whole unit file; empty when programPath or account cannot be written safely
    // (see below). An empty account runs the service as root.
    static QString text(const QString &programPath, const QString &account);

    // The program path as the first word of ExecStart=: quoted and escaped so that blanks,
    // quotes, '%' and '$' reach the program unchanged. Empty for a path that is not
    // absolute or holds control characters.
    static QString execPath(const QString &programPath);
    // A user name or numeric id that User= takes as it stands.
    static bool isValidAccount(const QString &account);
};
