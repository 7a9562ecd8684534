#include "ctl/PasswordSource.h"

#include <QDeadlineTimer>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

// The password prompt on a terminal of its own (a pseudo-terminal the test holds): the
// answer is read without echo, and however the prompt ends the terminal echoes again.
class TestPasswordPrompt : public QObject
{
    Q_OBJECT

private slots:
    void terminalEchoesAgain_data();
    void terminalEchoesAgain();
};

namespace {

bool echoes(int fd)
{
    termios settings{};
    return ::tcgetattr(fd, &settings) == 0 && (settings.c_lflag & ECHO);
}

} // namespace

void TestPasswordPrompt::terminalEchoesAgain_data()
{
    QTest::addColumn<QByteArray>("typed");
    // 0: the prompt returned (with "secret"); else the signal that ended the program.
    QTest::addColumn<int>("endingSignal");

    QTest::newRow("answer") << QByteArray("secret\n") << 0;
    QTest::newRow("Ctrl+C") << QByteArray("\x03") << SIGINT;
    QTest::newRow("killed") << QByteArray() << SIGTERM;
}

void TestPasswordPrompt::terminalEchoesAgain()
{
    QFETCH(QByteArray, typed);
    QFETCH(int, endingSignal);

    int master = -1;
    int terminal = -1;
    QVERIFY(::openpty(&master, &terminal, nullptr, nullptr, nullptr) == 0);
    QVERIFY(echoes(terminal));

    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // A session of its own with the pseudo-terminal as its terminal, so that Ctrl+C
        // there signals this process and nothing else.
        ::setsid();
        ::ioctl(terminal, TIOCSCTTY, 0);
        ::dup2(terminal, STDIN_FILENO);
        ::dup2(terminal, STDERR_FILENO);
        ::close(master);
        const std::optional<QString> answer = PasswordSource::promptTerminal(QStringLiteral("Password: "), 20000);
        ::_exit(answer == QStringLiteral("secret") ? 0 : 1);
    }
    ::close(terminal);
    terminal = -1;

    // Waits until the prompt has turned the echo off; the master side shows the settings.
    const QDeadlineTimer deadline(10000);
    while (echoes(master) && !deadline.hasExpired())
        QTest::qWait(5);
    QVERIFY2(!echoes(master), "the prompt did not turn the echo off");

    if (typed.isEmpty())
        ::kill(child, endingSignal);
    else
        QCOMPARE(::write(master, typed.constData(), size_t(typed.size())), ssize_t(typed.size()));

    int status = 0;
    pid_t ended = 0;
    while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 && !deadline.hasExpired())
        QTest::qWait(5);
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        QFAIL("the prompt did not end");
    }
    if (endingSignal == 0) {
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    } else {
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), endingSignal);
    }
    QVERIFY2(echoes(master), "the terminal was left without echo");
    ::close(master);
}

QTEST_GUILESS_MAIN(TestPasswordPrompt)
#include "TestPasswordPrompt.moc"
