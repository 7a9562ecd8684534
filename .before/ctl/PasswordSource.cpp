/*
 * Reads a password in one of two ways: from the first line of a file or standard input, or from a
 * terminal prompt with echo switched off by a scoped guard. Both paths keep at most MaxFileSize
 * bytes and decode them as UTF-8.
 */
#include "ctl/PasswordSource.h"

#include "ctl/InputFile.h"

#include <QFile>

#include <cerrno>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

QString firstLine(QByteArray bytes)
{
    // Drops a leading UTF-8 byte-order mark, cuts at the first line feed, then drops one trailing
    // carriage return, so "pw\r\nrest" gives "pw".
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const qsizetype end = bytes.indexOf('\n');
    if (end >= 0)
        bytes.truncate(end);
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    return QString::fromUtf8(bytes);
}

// Echo off for as long as this lives; restored on every way out.
class EchoOff
{
public:
    explicit EchoOff(int fd) : m_fd(fd)
    {
        if (::tcgetattr(fd, &m_saved) != 0)
            return;
        termios quiet = m_saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // ECHONL still echoes the newline, so the prompt line ends on Enter while the typed
        // characters stay hidden.
        quiet.c_lflag |= ECHONL;
        // m_active stays false when reading or setting the attributes fails, so the destructor
        // restores only settings it actually changed.
        m_active = ::tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff()
    {
        if (m_active)
            ::tcsetattr(m_fd, TCSAFLUSH, &m_saved);
    }
    EchoOff(const EchoOff &) = delete;
    EchoOff &operator=(const EchoOff &) = delete;

private:
    int m_fd = -1;
    termios m_saved{};
    bool m_active = false;
};

} // namespace

std::optional<QString> PasswordSource::readFile(const QString &path, QString *error)
{
    QFile file;
    if (!InputFile::open(file, path)) {
        if (error)
            *error = QStringLiteral("cannot read the password file %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    // Only the first line counts; a runaway file (or /dev/zero) must not be read whole.
    const QByteArray bytes = file.read(MaxFileSize);
    return firstLine(bytes);
}

std::optional<QString> PasswordSource::promptTerminal(const QString &prompt, int timeoutMs)
{
    if (!::isatty(STDIN_FILENO))
        return std::nullopt;
    QByteArray question = prompt.toLocal8Bit();
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, question.constData(), size_t(question.size()));

    EchoOff echoOff(STDIN_FILENO);
    QByteArray answer;
    for (;;) {
        pollfd waiting{STDIN_FILENO, POLLIN, 0};
        // Each byte waits up to timeoutMs afresh, so the timeout bounds the pause between
        // keystrokes, not the whole answer.
        const int ready = ::poll(&waiting, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return std::nullopt;
        char c = 0;
        const ssize_t got = ::read(STDIN_FILENO, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0 && answer.isEmpty())
            return std::nullopt; // end of input: no answer at all
        if (got <= 0 || c == '\n')
            break;
        // Bytes past the limit are still read and dropped, so the line is consumed up to its end.
        if (answer.size() >= MaxFileSize)
            continue;
        answer.append(c);
    }
    if (answer.endsWith('\r'))
        answer.chop(1);
    return QString::fromUtf8(answer);
}
