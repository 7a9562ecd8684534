#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// Whole-file writes that never leave a half-written file behind: the content goes to a
// temporary file beside the target, is flushed to the disk, and then replaces the
// target in one rename. A symbolic link in the target's place is replaced, never followed.
class AtomicFile
{
public:
    static bool write(const QString &path, const QByteArray &content, mode_t mode = 0600);

    // Opens path with flags (O_WRONLY, O_NOFOLLOW and O_CLOEXEC added), writes all of content,
    // and makes it durable (fdatasync) before it says so. For files that are new or only
    // appended to; anything but a regular file in the path's place is refused.
    static bool writeDurably(const QString &path, int flags, const QByteArray &content);
    // Writes all of content to fd, going on after a signal interrupted the write.
    static bool writeAll(int fd, const QByteArray &content);
    // Makes the names in a folder (new, renamed, removed files) durable.
    static bool syncFolder(const QString &path);
};
