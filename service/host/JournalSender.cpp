/*
 * Builds and sends records to the systemd journal as single datagrams over a Unix socket.
 * socketPath() and isAvailable() choose and probe the target, and the constructor opens one
 * datagram socket that every send() reuses. encode() turns the fields into the journal's wire
 * format and drops any field whose name fails isValidName(). send() never blocks and reports
 * whether the whole datagram went out.
 */
#include "host/JournalSender.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr qsizetype MaxNameLength = 64;

} // namespace

QString JournalSender::socketPath()
{
    const QByteArray chosen = qgetenv("VSLPRO_JOURNAL_SOCKET");
    // An empty variable counts as unset, and the variable's bytes are decoded as a local file
    // name.
    return chosen.isEmpty() ? QString::fromLatin1(DefaultSocket) : QFile::decodeName(chosen);
}

bool JournalSender::isAvailable(const QString &path)
{
    return !qgetenv("JOURNAL_STREAM").isEmpty() || QFileInfo(path).exists();
}

JournalSender::JournalSender(const QString &path) : m_path(path)
{
    // A failed socket() leaves -1, and send() then returns false on every call; SOCK_CLOEXEC keeps
    // the descriptor out of programs the service starts.
    m_socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
}

JournalSender::~JournalSender()
{
    if (m_socket >= 0)
        ::close(m_socket);
}

bool JournalSender::isValidName(const QByteArray &name)
{
    if (name.isEmpty() || name.size() > MaxNameLength || name.startsWith('_'))
        return false;
    return std::all_of(name.cbegin(), name.cend(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; });
}

QByteArray JournalSender::encode(const QList<Field> &fields)
{
    QByteArray out;
    for (const auto &[name, value] : fields) {
        if (!isValidName(name))
            continue;
        out += name;
        if (!value.contains('\n')) {
            out += '=' + value + '\n';
            continue;
        }
        out += '\n';
        // The length is written low byte first, one byte for each of the eight bytes: a 3-byte
        // value "a\nb" gives 03 00 00 00 00 00 00 00.
        quint64 size = quint64(value.size());
        char length[8];
        for (char &byte : length) {
            byte = char(size & 0xff);
            size >>= 8;
        }
        out.append(length, sizeof length);
        out += value + '\n';
    }
    return out;
}

bool JournalSender::send(const QList<Field> &fields) const
{
    const QByteArray path = QFile::encodeName(m_path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The zeroed address must keep a terminating zero, so a path that fills sun_path exactly is
    // refused.
    if (m_socket < 0 || path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const QByteArray datagram = encode(fields);
    ssize_t sent = -1;
    // MSG_DONTWAIT makes a full journal queue fail at once instead of blocking, and MSG_NOSIGNAL
    // keeps a vanished listener from raising SIGPIPE; only an interrupted call is retried.
    do {
        sent = ::sendto(m_socket, datagram.constData(), size_t(datagram.size()), MSG_DONTWAIT | MSG_NOSIGNAL,
                        reinterpret_cast<const sockaddr *>(&address), socklen_t(sizeof address));
    } while (sent < 0 && errno == EINTR);
    // A short send counts as a failure just like an error.
    return sent == ssize_t(datagram.size());
}
