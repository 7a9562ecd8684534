#include "core/InstanceLock.h"

#include "base/SafeFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool InstanceLock::acquire(const QString &path)
{
    if (m_fd >= 0)
        return true;
    m_heldElsewhere = false;
    // O_CLOEXEC: programs started by tasks must not inherit (and so keep holding) the lock.
    // Not through a link, and never waiting on a FIFO put in the lock's place.
    SafeFile::Status status = SafeFile::Status::Failed;
    const int fd = SafeFile::open(path, O_RDWR | O_CREAT, 0600, &status);
    if (fd < 0) {
        m_error = status == SafeFile::Status::NotRegular ? path + QLatin1String(" is not a regular file")
                                                          : QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        m_heldElsewhere = errno == EWOULDBLOCK;
        m_error = errno == EWOULDBLOCK ? QStringLiteral("another instance uses this data folder")
                                       : QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}
