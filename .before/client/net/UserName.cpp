/*
 * Looks for a name in the process environment, trying the patterns in order, and falls back to the
 * account of the real user id.
 */
#include "net/UserName.h"

#include <QProcess>
#include <QRegularExpression>

#include <pwd.h>
#include <unistd.h>

QString UserName::current()
{
    const QString name = fromEnvironment(QProcess::systemEnvironment());
    return name.isEmpty() ? ofAccount(::getuid()) : name;
}

QString UserName::fromEnvironment(const QStringList &environment)
{
    static const char *const patterns[] = {"USERNAME.*", "USER.*", "USERDOMAIN.*", "HOSTNAME.*", "DOMAINNAME.*"};
    for (const char *pattern : patterns) {
        // Anchored, so "USER.*" also matches "USERNAME=..." and "USERDOMAIN=...", whichever comes
        // first in the environment.
        const QRegularExpression expression(QRegularExpression::anchoredPattern(QLatin1String(pattern)));
        for (const QString &entry : environment) {
            if (!expression.match(entry).hasMatch())
                continue;
            const QStringList parts = entry.split(QLatin1Char('='));
            // Only the first entry matching a pattern counts: "USER=a=b" splits into three parts
            // and the search moves on to the next pattern.
            if (parts.size() == 2)
                return parts.at(1);
            break;
        }
    }
    return {};
}

QString UserName::ofAccount(uint uid)
{
    const passwd *account = ::getpwuid(uid_t(uid));
    // getpwuid gives null for an unknown uid, and the name is then empty.
    return account ? QString::fromLocal8Bit(account->pw_name) : QString();
}
