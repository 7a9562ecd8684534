/*
 * Resolves the socket path in the header's order. The no-argument form hands the real environment
 * and QFileInfo::exists to the testable form, so both follow one rule.
 */
#include "ctl/LocalSocketPath.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kName = QStringLiteral("vslpro_srv");

} // namespace

QString LocalSocketPath::resolve()
{
    return resolve([](const char *name) { return qEnvironmentVariable(name); },
                   [](const QString &path) { return QFileInfo::exists(path); });
}

QString LocalSocketPath::resolve(const Environment &environment, const Exists &exists)
{
    const QString runtime = environment("VSLPRO_RUNTIME_DIR");
    // A set VSLPRO_RUNTIME_DIR wins without checking whether a socket is there.
    if (!runtime.isEmpty())
        return QDir(runtime).filePath(kName);
    const QString system = QString::fromLatin1(SystemPath);
    if (exists(system))
        return system;
    const QString user = environment("XDG_RUNTIME_DIR");
    if (!user.isEmpty())
        return QDir(user).filePath(kName);
    return {};
}
