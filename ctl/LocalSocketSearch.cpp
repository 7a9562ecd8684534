/*
 * Lists the sockets to try in order, then judges the ones found in a checkout. candidates() always
 * starts with the usual place, which is not marked as in a checkout. Checkout folders are added
 * only when VSLPRO_RUNTIME_DIR is unset. distrust() is meant to be run on each inCheckout
 * candidate before connecting.
 */
#include "ctl/LocalSocketSearch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Where scripts/run keeps the service's socket, below the checkout.
const char *const kCheckoutRunFolder = "data/run";

// Only root or the effective user may own a checkout socket or its folder.
bool trustedOwner(uid_t owner)
{
    return owner == 0 || owner == ::geteuid();
}

QString ownerText(uid_t owner)
{
    return QStringLiteral("user %1").arg(owner);
}

} // namespace

QList<LocalSocketSearch::Candidate> LocalSocketSearch::candidates()
{
    return candidates([](const char *name) { return qEnvironmentVariable(name); },
                      [](const QString &path) { return QFileInfo::exists(path); }, QDir::currentPath(),
                      QCoreApplication::applicationDirPath());
}

QList<LocalSocketSearch::Candidate> LocalSocketSearch::candidates(const LocalSocketPath::Environment &environment,
                                                                    const LocalSocketPath::Exists &exists,
                                                                    const QString &currentFolder,
                                                                    const QString &programFolder)
{
    QList<Candidate> found;
    const QString usual = LocalSocketPath::resolve(environment, exists);
    // Without a runtime folder the system's socket is still the one to name.
    found.append({usual.isEmpty() ? QString::fromLatin1(LocalSocketPath::SystemPath) : usual, false});
    if (!environment("VSLPRO_RUNTIME_DIR").isEmpty())
        return found;

    QStringList checkouts{currentFolder};
    // A program in a CMake build folder (build/ctl) belongs to the checkout above it.
    if (!programFolder.isEmpty()) {
        // For example, with programFolder /src/build/ctl, a /src/build/CMakeCache.txt adds
        // /src/build/ctl/../.., which cleanPath later reduces to /src.
        const QDir build(programFolder + QLatin1String("/.."));
        if (exists(build.filePath(QStringLiteral("CMakeCache.txt"))))
            checkouts.append(build.filePath(QStringLiteral("..")));
    }
    for (const QString &checkout : std::as_const(checkouts)) {
        const QString path = QDir::cleanPath(LocalSocketPath::inFolder(checkout + QLatin1Char('/') +
                                                                       QLatin1String(kCheckoutRunFolder)));
        // Comparing cleaned paths drops duplicates, such as running from inside build/ctl's
        // checkout or a checkout path equal to the usual one.
        if (!found.contains(Candidate{path, true}) && !found.contains(Candidate{path, false}))
            found.append({path, true});
    }
    return found;
}

QString LocalSocketSearch::distrust(const QString &path)
{
    struct stat socketStat {};
    // lstat does not follow links, so a symbolic link at the socket path reports "not a socket".
    if (::lstat(QFile::encodeName(path).constData(), &socketStat) != 0)
        return QStringLiteral("absent");
    if (!S_ISSOCK(socketStat.st_mode))
        return QStringLiteral("not a socket");
    if (!trustedOwner(socketStat.st_uid))
        return QStringLiteral("not used: it belongs to %1").arg(ownerText(socketStat.st_uid));

    // The folder as it really is: a link to it is judged by where it leads.
    const QString folder = QFileInfo(path).absolutePath();
    struct stat folderStat {};
    if (::stat(QFile::encodeName(folder).constData(), &folderStat) != 0 || !S_ISDIR(folderStat.st_mode))
        return QStringLiteral("not used: its folder cannot be examined");
    if (!trustedOwner(folderStat.st_uid))
        return QStringLiteral("not used: its folder belongs to %1").arg(ownerText(folderStat.st_uid));
    // Group or other write permission on the folder is enough to refuse the socket, even when the
    // owner is trusted.
    if (folderStat.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("not used: others may write its folder");
    return {};
}
