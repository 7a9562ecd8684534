/*
 * Writes a whole file through QSaveFile. The temporary file is synced to disk before commit
 * renames it over the target, and then the folder is synced so the rename itself survives a crash.
 */
#include "base/AtomicFile.h"

#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <unistd.h>

bool AtomicFile::write(const QString &path, const QByteArray &content)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A short write or a failed flush cancels, so the temporary file is discarded and the target
    // keeps its old content.
    if (file.write(content) != content.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    if (::fsync(file.handle()) != 0) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return false;
    // Make the rename itself durable.
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // If the folder cannot be opened or synced, that is ignored and the write still reports
    // success.
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return true;
}
