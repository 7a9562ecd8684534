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
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QLatin1String("/.local/share");
    return QDir::cleanPath(base + kProductPath);
}

QString DataPaths::runtimeFolder()
{
    // RuntimeDirectory= in the unit: systemd made this folder for the service's account,
    // whichever that is, and removes it when the service stops. An explicit
    // $VSLPRO_RUNTIME_DIR still comes first.
    const QString fromSystemd = env("RUNTIME_DIRECTORY").section(QLatin1Char(':'), 0, 0);
    if (env("VSLPRO_RUNTIME_DIR").isEmpty() && QDir::isAbsolutePath(fromSystemd))
        return QDir::cleanPath(fromSystemd);
    return LocalSocketPath::serviceFolder();
}
