#include "base/AtomicFile.h"

#include "base/SafeFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool AtomicFile::writeAll(int fd, const QByteArray &content)
{
    const char *data = content.constData();
    qsizetype left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

bool AtomicFile::write(const QString &path, const QByteArray &content, mode_t mode)
{
    const QFileInfo info(path);
    // Hidden and without the target's extension: nothing that lists the folder takes it for one
    // of its files should a crash leave it behind.
    QByteArray temporary = QFile::encodeName(info.absolutePath() + QLatin1String("/.") + info.fileName()) + ".XXXXXX";
    // mkostemp creates the file anew (O_EXCL), so no link planted under that name is followed.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, content) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    // Make the rename itself durable.
    syncFolder(info.absolutePath());
    return true;
}

bool AtomicFile::writeDurably(const QString &path, int flags, const QByteArray &content)
{
    SafeFile::Status status = SafeFile::Status::Failed;
    const int fd = SafeFile::open(path, flags | O_WRONLY, 0600, &status);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, content) && ::fdatasync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    return ok;
}

bool AtomicFile::syncFolder(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}
