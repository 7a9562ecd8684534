/*
 * Keeps one kernel text file open and rereads it whole each time into a buffer that doubles from 4
 * KiB up to MaxSize as the file needs. read() opens lazily and preads from offset 0 until a short
 * read. On an error it closes the descriptor, so the next read() reopens the file. grow() only
 * enlarges the buffer and keeps the bytes already read. readOnce() is a separate open-read-close
 * helper that shares no state.
 */
#include "monitor/ProcFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr qint64 kInitialCapacity = 4096;

} // namespace

ProcFile::ProcFile(const QString &path) : m_path(path), m_encodedPath(QFile::encodeName(path)) {}

ProcFile::~ProcFile()
{
    close();
}

void ProcFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool ProcFile::grow()
{
    if (m_capacity >= MaxSize)
        return false;
    // The capacity runs 4096, 8192 and so on up to 16 MiB. The old bytes are copied because a read
    // in progress continues after them.
    const qint64 capacity = m_capacity == 0 ? kInitialCapacity : qMin(m_capacity * 2, MaxSize);
    auto buffer = std::make_unique<char[]>(std::size_t(capacity));
    if (m_size > 0)
        std::copy(m_buffer.get(), m_buffer.get() + m_size, buffer.get());
    m_buffer = std::move(buffer);
    m_capacity = capacity;
    return true;
}

bool ProcFile::read()
{
    // Earlier text is dropped first, so a failed read leaves text() empty.
    m_size = 0;
    if (m_fd < 0) {
        m_fd = ::open(m_encodedPath.constData(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0)
            return false;
    }
    if (m_capacity == 0 && !grow())
        return false;

    for (;;) {
        const qint64 room = m_capacity - m_size;
        const ssize_t got = ::pread(m_fd, m_buffer.get() + m_size, std::size_t(room), off_t(m_size));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // close() may change errno, so the value is saved and restored for the caller.
            const int error = errno;
            close();
            m_size = 0;
            errno = error;
            return false;
        }
        m_size += got;
        // Kernel text files deliver everything they have in one call; a short read is the end.
        if (got < room)
            return true;
        // At MaxSize the file is cut, and what fits counts as a success.
        if (!grow())
            return true;
    }
}

qint64 ProcFile::readOnce(const char *path, char *buffer, qint64 capacity)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    ssize_t got = -1;
    do {
        // A single read: text longer than capacity is cut.
        got = ::read(fd, buffer, std::size_t(capacity));
    } while (got < 0 && errno == EINTR);
    ::close(fd);
    return got;
}
