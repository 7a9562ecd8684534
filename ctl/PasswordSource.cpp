#include "ctl/PasswordSource.h"

#include "ctl/InputFile.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <iterator>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

QString firstLine(QByteArray bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const qsizetype end = bytes.indexOf('\n');
    if (end >= 0)
        bytes.truncate(end);
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    return QString::fromUtf8(bytes);
}

// The terminal as it was before the prompt, for a signal that ends the program meanwhile.
termios g_savedTerminal{};
volatile sig_atomic_t g_terminalFd = -1;

// Ctrl+C, Ctrl+\, a closed terminal, kill: each would leave the shell without echo.
constexpr int kEndingSignals[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM};

void restoreTerminalAndEnd(int signalNumber)
{
    if (g_terminalFd >= 0) {
        ::tcsetattr(g_terminalFd, TCSANOW, &g_savedTerminal);
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, "\n", 1);
    }
    // Ends the program as the signal would have: blocked until this handler returns.
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

// Echo off for as long as this lives; restored on every way out, a signal that ends the
// program included.
class EchoOff
{
public:
    explicit EchoOff(int fd) : m_fd(fd)
    {
        if (::tcgetattr(fd, &m_saved) != 0)
            return;
        g_savedTerminal = m_saved;
        g_terminalFd = fd;
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
            struct sigaction handler {};
            handler.sa_handler = restoreTerminalAndEnd;
            sigemptyset(&handler.sa_mask);
            ::sigaction(kEndingSignals[i], nullptr, &m_previous[i]);
            // A signal the program was started ignoring (nohup) stays ignored.
            if (m_previous[i].sa_handler != SIG_IGN)
                ::sigaction(kEndingSignals[i], &handler, nullptr);
        }
        termios quiet = m_saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        quiet.c_lflag |= ECHONL;
        m_active = ::tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff()
    {
        if (g_terminalFd < 0)
            return;
        if (m_active)
            ::tcsetattr(m_fd, TCSAFLUSH, &m_saved);
        g_terminalFd = -1;
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
            ::sigaction(kEndingSignals[i], &m_previous[i], nullptr);
    }
    EchoOff(const EchoOff &) = delete;
    EchoOff &operator=(const EchoOff &) = delete;

private:
    int m_fd = -1;
    termios m_saved{};
    struct sigaction m_previous[std::size(kEndingSignals)] {};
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
        if (answer.size() >= MaxFileSize)
            continue;
        answer.append(c);
    }
    if (answer.endsWith('\r'))
        answer.chop(1);
    return QString::fromUtf8(answer);
}
