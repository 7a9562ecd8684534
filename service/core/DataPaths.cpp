/*
 * Chooses the service's data folder: an explicit environment variable first, then a fixed system
 * path for root, then the user's data home; the runtime folder comes from
 * LocalSocketPath::serviceFolder().
 */
#include "core/DataPaths.h"

#include "protocol/LocalSocketPath.h"

#include <QDir>

#include <unistd.h>

namespace {

const QLatin1String kProductPath("/Lumenfold/Vestrel Pro - Server");

QString env(const char *name)
{
    return qEnvironmentVariable(name);
}

} // namespace

QString DataPaths::dataFolder()
{
    const QString explicitFolder = env("VSLPRO_DATA_DIR");
    if (!explicitFolder.isEmpty())
        return QDir::cleanPath(QDir(explicitFolder).absolutePath());
    if (::geteuid() == 0)
        return QLatin1String("/var/lib") + kProductPath;
    QString base = env("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME counts as unset, so the folder never depends on the working
    // directory.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QLatin1String("/.local/share");
    return QDir::cleanPath(base + kProductPath);
}

QString DataPaths::runtimeFolder()
{
    return LocalSocketPath::serviceFolder();
}
