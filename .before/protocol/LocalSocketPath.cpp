/*
 * Works out where the local socket lives from the environment. resolve() and serviceFolder() share
 * folder() and differ only in when the system folder wins: for a client when the system socket
 * exists, for the service when it runs as root. The environment and the existence check come in as
 * functions, so tests can supply their own.
 */
#include "protocol/LocalSocketPath.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace {

QString fromProcess(const char *name)
{
    return qEnvironmentVariable(name);
}

} // namespace

QString LocalSocketPath::resolve()
{
    return resolve(fromProcess, [](const QString &path) { return QFileInfo::exists(path); });
}

QString LocalSocketPath::resolve(const Environment &environment, const Exists &exists)
{
    // The lambda runs only when VSLPRO_RUNTIME_DIR is unset, so an explicit folder is used without
    // checking the file system.
    const QString found = folder(environment, [&] { return exists(QString::fromLatin1(SystemPath)); });
    return found.isEmpty() ? QString() : inFolder(found);
}

QString LocalSocketPath::serviceFolder()
{
    return serviceFolder(fromProcess, ::geteuid() == 0);
}

QString LocalSocketPath::serviceFolder(const Environment &environment, bool isRoot)
{
    return folder(environment, [isRoot] { return isRoot; });
}

QString LocalSocketPath::inFolder(const QString &folder)
{
    return folder + QLatin1Char('/') + QLatin1String(Name);
}

QString LocalSocketPath::folder(const Environment &environment, const std::function<bool()> &useSystemFolder)
{
    const QString explicitFolder = environment("VSLPRO_RUNTIME_DIR");
    if (!explicitFolder.isEmpty())
        return QDir::cleanPath(QDir(explicitFolder).absolutePath());
    if (useSystemFolder())
        return QString::fromLatin1(SystemFolder);
    const QString runtime = environment("XDG_RUNTIME_DIR");
    // A relative or unset XDG_RUNTIME_DIR gives an empty result.
    return QDir::isAbsolutePath(runtime) ? QDir::cleanPath(runtime) : QString();
}
