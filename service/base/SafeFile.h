#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// Opening the service's own files without being led astray: a symbolic link put in place of
// a file is never followed (a root service would read or overwrite whatever it points to),
// and something that is no regular file (a FIFO would block the service for ever, a device
// could do worse) is refused before a single byte is read.
class SafeFile
{
public:
    enum class Status
    {
        Ok,
        Missing,
        // A symbolic link, a FIFO, a socket, a device or a folder.
        NotRegular,
        TooLarge,
        Failed,
    };

    struct Content
    {
        Status status = Status::Failed;
        QByteArray bytes;
        bool ok() const { return status == Status::Ok; }
    };

    // Opens a regular file (flags as for open(2); O_NOFOLLOW and O_CLOEXEC are added) without
    // blocking and returns a blocking descriptor, or -1 with status set.
    static int open(const QString &path, int flags, mode_t mode, Status *status);
    // The whole of a regular file; TooLarge when it holds more than maxSize bytes (< 0: no limit).
    static Content read(const QString &path, qint64 maxSize = -1);
    // Whether the path names a regular file itself, not through a link.
    static bool isRegular(const QString &path);
    static QString describe(Status status);

    // Makes a folder with every missing parent. What it makes is never writable by others
    // (the last folder gets mode, parents 0755), whatever the umask says.
    static bool makeFolder(const QString &path, mode_t mode = 0700);
    // Removes a folder with everything in it. A symbolic link is removed itself; nothing is
    // ever removed through one.
    static bool removeTree(const QString &path);
};
