/*
 * Decides what a link may become before it reaches QDesktopServices. target() filters and
 * normalises the link, and open() passes on only a non-empty result.
 */
#include "dialogs/LinkOpener.h"

#include <QDesktopServices>
#include <QFileInfo>

QUrl LinkOpener::target(const QUrl &link)
{
    const QString scheme = link.scheme().toLower();
    // A web link needs a host, and a mail link needs a path, else nothing opens: "https:foo" has
    // no host and gives an empty URL.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return link.host().isEmpty() ? QUrl() : link;
    if (scheme == QLatin1String("mailto"))
        return link.path().isEmpty() ? QUrl() : link;
    if (!scheme.isEmpty() && scheme != QLatin1String("file"))
        return {};
    if (!link.host().isEmpty())
        return {};
    const QFileInfo folder(link.isLocalFile() ? link.toLocalFile() : link.path());
    if (!folder.isAbsolute() || !folder.isDir())
        return {};
    return QUrl::fromLocalFile(folder.canonicalFilePath());
}

bool LinkOpener::open(const QUrl &link)
{
    const QUrl url = target(link);
    return !url.isEmpty() && QDesktopServices::openUrl(url);
}
