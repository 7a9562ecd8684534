/*
 * Writes journal lines to a file descriptor, prefixing each with its priority only when the
 * constructor finds the descriptor is no terminal and matches $JOURNAL_STREAM by device and inode.
 * format cuts text into lines, priorityOf maps Qt message types to syslog levels, and write loops
 * until every byte is out.
 */
#include "host/JournalStream.h"

#include <QList>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

JournalStream::JournalStream(int fd) : m_fd(fd)
{
    struct stat status = {};
    // A terminal, or a descriptor that fstat cannot read, keeps lines unprefixed.
    if (::isatty(fd) || ::fstat(fd, &status) != 0)
        return;
    m_prefixed = isJournalStream(qgetenv("JOURNAL_STREAM"), quint64(status.st_dev), quint64(status.st_ino));
}

void JournalStream::write(Priority priority, const QString &text)
{
    const QByteArray bytes = format(priority, text, m_prefixed);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
        // A write interrupted by a signal is retried; any other error, or a write of zero bytes,
        // drops the rest of the text.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        done += written;
    }
}

JournalStream::Priority JournalStream::priorityOf(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return Priority::Debug;
    case QtInfoMsg:
        return Priority::Info;
    case QtWarningMsg:
        return Priority::Warning;
    case QtCriticalMsg:
        return Priority::Error;
    case QtFatalMsg:
        return Priority::Critical;
    }
    return Priority::Info;
}

QByteArray JournalStream::format(Priority priority, const QString &text, bool prefixed)
{
    QByteArray body = text.toUtf8();
    if (body.endsWith('\n'))
        body.chop(1);
    // Example: Warning, prefixed, text "a\nb\n" gives "<4>a\n<4>b\n".
    const QByteArray prefix = prefixed ? '<' + QByteArray::number(int(priority)) + '>' : QByteArray();
    QByteArray out;
    // The journal reads one record per line: a line without its own prefix would be
    // logged at the default level.
    const QList<QByteArray> lines = body.split('\n');
    for (const QByteArray &line : lines)
        out += prefix + line + '\n';
    return out;
}

bool JournalStream::isJournalStream(const QByteArray &journalStream, quint64 device, quint64 inode)
{
    const qsizetype colon = journalStream.indexOf(':');
    // No colon, or one at the very start, leaves no device part: not a match.
    if (colon <= 0)
        return false;
    bool deviceOk = false;
    bool inodeOk = false;
    const quint64 streamDevice = journalStream.left(colon).toULongLong(&deviceOk);
    const quint64 streamInode = journalStream.mid(colon + 1).toULongLong(&inodeOk);
    return deviceOk && inodeOk && streamDevice == device && streamInode == inode;
}
