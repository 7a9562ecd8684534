#pragma once

#include <QByteArray>
#include <QString>

// Whole-file writes that never leave a half-written file behind: the content goes to a
// temporary file beside the target, is flushed to the disk, and then replaces the
// target in one rename.
class AtomicFile
{
public:
    static bool write(const QString &path, const QByteArray &content);

    // Opens path with flags (O_WRONLY and O_CLOEXEC added), writes all of content, and makes
    // it durable (fdatasync) before it says so. For files that are new or only appended to.
    static bool writeDurably(const QString &path, int flags, const QByteArray &content);
    // Makes the names in a folder (new, renamed, removed files) durable.
    static bool syncFolder(const QString &path);
};
