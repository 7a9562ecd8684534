/*
 * Opens and reads the service's own files through POSIX calls. open refuses links and anything
 * that is not a regular file, and returns a blocking descriptor. read builds on open to load a
 * whole file within a size limit, and describe turns a status into words for messages. makeFolder
 * creates missing folders parent first, and removeTree removes a link or file itself, or a folder
 * with everything in it.
 */
#include "base/SafeFile.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int SafeFile::open(const QString &path, int flags, mode_t mode, Status *status)
{
    // O_NONBLOCK: opening a FIFO would otherwise wait for its other end.
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) {
        // ELOOP: a symbolic link; ENXIO: a FIFO without a reader, opened for writing.
        *status = errno == ENOENT                     ? Status::Missing
                  : errno == ELOOP || errno == ENXIO || errno == EISDIR ? Status::NotRegular
                                                                         : Status::Failed;
        return -1;
    }
    struct stat info {};
    // The type is checked on the descriptor that is already open rather than on the path again, so
    // the file that passed the check is the one that gets read or written.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *status = Status::NotRegular;
        ::close(fd);
        return -1;
    }
    const int fileFlags = ::fcntl(fd, F_GETFL);
    // O_NONBLOCK was needed only for the open itself. It is cleared so the caller gets a blocking
    // descriptor, and if clearing fails the file is closed and Failed is reported.
    if (fileFlags < 0 || ::fcntl(fd, F_SETFL, fileFlags & ~O_NONBLOCK) != 0) {
        *status = Status::Failed;
        ::close(fd);
        return -1;
    }
    *status = Status::Ok;
    return fd;
}

SafeFile::Content SafeFile::read(const QString &path, qint64 maxSize)
{
    Content content;
    const int fd = open(path, O_RDONLY, 0, &content.status);
    if (fd < 0)
        return content;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A read cut short by a signal is retried rather than treated as an error.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            content.status = Status::Failed;
            break;
        }
        if (got == 0)
            break;
        // The limit is checked before appending. With maxSize 100 and 80 bytes read, a chunk of 30
        // makes 110 and gives TooLarge, while a file of exactly 100 bytes passes.
        if (maxSize >= 0 && content.bytes.size() + got > maxSize) {
            content.status = Status::TooLarge;
            break;
        }
        content.bytes.append(buffer, got);
    }
    ::close(fd);
    // Any failure leaves bytes empty, so a caller never works on part of a file.
    if (!content.ok())
        content.bytes.clear();
    return content;
}

bool SafeFile::isRegular(const QString &path)
{
    struct stat info {};
    // lstat does not follow a link, so a link to a regular file gives false.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

QString SafeFile::describe(Status status)
{
    switch (status) {
    case Status::Ok:
        return QStringLiteral("read");
    case Status::Missing:
        return QStringLiteral("missing");
    case Status::NotRegular:
        return QStringLiteral("not a regular file");
    case Status::TooLarge:
        return QStringLiteral("too large");
    case Status::Failed:
        // Failed, and any value outside the enum, get the same words below.
        break;
    }
    return QStringLiteral("cannot be read");
}

bool SafeFile::makeFolder(const QString &path, mode_t mode)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    struct stat info {};
    // stat follows links, so an existing link to a folder counts as a folder. A folder that
    // already exists keeps its mode, and a mkdir that finds one created in the meantime (EEXIST)
    // also succeeds.
    if (::stat(QFile::encodeName(clean).constData(), &info) == 0)
        return S_ISDIR(info.st_mode);
    // Takes the text before the last slash: "/a/b" gives "/a", and "/a" gives an empty parent,
    // which ends the recursion at the root.
    const QString parent = clean.section(QLatin1Char('/'), 0, -2);
    if (!parent.isEmpty() && !makeFolder(parent, 0755))
        return false;
    // The umask can only take bits away: what is made is never more open than asked for.
    return ::mkdir(QFile::encodeName(clean).constData(), mode) == 0 || errno == EEXIST;
}

bool SafeFile::removeTree(const QString &path)
{
    struct stat info {};
    const QByteArray native = QFile::encodeName(path);
    // A path that is not there counts as already removed, while any other lstat error is a
    // failure.
    if (::lstat(native.constData(), &info) != 0)
        return errno == ENOENT;
    // A link, even one pointing to a folder, is unlinked itself.
    if (!S_ISDIR(info.st_mode))
        return ::unlink(native.constData()) == 0;
    // Qt removes links inside the folder as files, without following them.
    return QDir(path).removeRecursively();
}
