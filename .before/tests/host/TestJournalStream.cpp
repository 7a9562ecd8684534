/*
 * Tests JournalStream, which writes log text to a file descriptor and, when that descriptor is the
 * journal stream named by JOURNAL_STREAM, puts a "<n>" priority before each line. Pipe stands for
 * the stream systemd hands a service, and its journalStream builds the "device:inode" value that
 * isJournalStream compares. cleanup unsets JOURNAL_STREAM after each test so one test's value
 * cannot make another's stream look like the journal. JournalMessageHandler routes Qt messages
 * into a stream while it is in scope.
 */
#include "host/JournalMessageHandler.h"
#include "host/JournalStream.h"

#include <QTest>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Priority = JournalStream::Priority;

// A pipe, as systemd gives a service for its journal stream.
struct Pipe
{
    // O_NONBLOCK lets read() return at once when nothing was written, which the last check of
    // qtMessagesCarryTheirLevel relies on.
    Pipe() { valid = ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0; }
    // If pipe2 failed both descriptors are still -1, and close just returns an error.
    ~Pipe()
    {
        ::close(fds[0]);
        ::close(fds[1]);
    }
    int writeEnd() const { return fds[1]; }
    QByteArray journalStream() const
    {
        struct stat status = {};
        ::fstat(fds[1], &status);
        // For example st_dev 64769 and st_ino 123456 give "64769:123456", the same form used in
        // recognisesItsJournalStream_data.
        return QByteArray::number(quint64(status.st_dev)) + ':' + QByteArray::number(quint64(status.st_ino));
    }
    QByteArray read() const
    {
        char buffer[4096];
        const ssize_t size = ::read(fds[0], buffer, sizeof buffer);
        // A failed read, including "nothing to read" on the non-blocking pipe, comes back as an
        // empty array.
        return size < 0 ? QByteArray() : QByteArray(buffer, size);
    }

    int fds[2] = {-1, -1};
    bool valid = false;
};

} // namespace

class TestJournalStream : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { qunsetenv("JOURNAL_STREAM"); }
    void format_data();
    void format();
    void priorities_data();
    void priorities();
    void recognisesItsJournalStream_data();
    void recognisesItsJournalStream();
    void prefixesOnlyOnTheJournalStream();
    void terminalGetsNoPrefixes();
    void qtMessagesCarryTheirLevel();
};

void TestJournalStream::format_data()
{
    QTest::addColumn<int>("priority");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("prefixed");
    QTest::addColumn<QByteArray>("line");

    // The expected prefixes fix the mapping: Error 3, Warning 4, Notice 5, Info 6, Debug 7.
    QTest::newRow("error") << int(Priority::Error) << "Data folder in use" << true
                           << QByteArray("<3>Data folder in use\n");
    QTest::newRow("warning") << int(Priority::Warning) << "Could not listen" << true
                             << QByteArray("<4>Could not listen\n");
    QTest::newRow("notice") << int(Priority::Notice) << "Listening" << true << QByteArray("<5>Listening\n");
    QTest::newRow("info") << int(Priority::Info) << "Data folder: /x" << true << QByteArray("<6>Data folder: /x\n");
    QTest::newRow("debug") << int(Priority::Debug) << "logind" << true << QByteArray("<7>logind\n");
    QTest::newRow("plain on a terminal") << int(Priority::Warning) << "Could not listen" << false
                                         << QByteArray("Could not listen\n");
    // Each line of a multi-line text gets its own prefix, so every line keeps the same priority.
    QTest::newRow("every line its own prefix")
        << int(Priority::Error) << "first\nsecond" << true << QByteArray("<3>first\n<3>second\n");
    // A closing newline ends the last line without adding an empty one, while an empty line in the
    // middle is kept and an empty text still yields one prefixed line.
    QTest::newRow("closing newline ends the line") << int(Priority::Info) << "done\n"
                                                   << true << QByteArray("<6>done\n");
    QTest::newRow("empty line kept") << int(Priority::Info) << "a\n\nb" << true << QByteArray("<6>a\n<6>\n<6>b\n");
    QTest::newRow("empty text") << int(Priority::Notice) << "" << true << QByteArray("<5>\n");
    // The text is written as UTF-8: the accent U+00B4 becomes the two bytes C2 B4.
    QTest::newRow("UTF-8") << int(Priority::Info) << QStringLiteral("Job ´Nacht´") << false
                           << QByteArray("Job \xc2\xb4Nacht\xc2\xb4\n");
}

void TestJournalStream::format()
{
    QFETCH(int, priority);
    QFETCH(QString, text);
    QFETCH(bool, prefixed);
    QFETCH(QByteArray, line);
    QCOMPARE(JournalStream::format(Priority(priority), text, prefixed), line);
}

void TestJournalStream::priorities_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("priority");
    QTest::newRow("qDebug") << int(QtDebugMsg) << 7;
    QTest::newRow("qInfo") << int(QtInfoMsg) << 6;
    QTest::newRow("qWarning") << int(QtWarningMsg) << 4;
    QTest::newRow("qCritical") << int(QtCriticalMsg) << 3;
    // qFatal maps to 2, one above qCritical.
    QTest::newRow("qFatal") << int(QtFatalMsg) << 2;
}

void TestJournalStream::priorities()
{
    QFETCH(int, type);
    QFETCH(int, priority);
    QCOMPARE(int(JournalStream::priorityOf(QtMsgType(type))), priority);
}

void TestJournalStream::recognisesItsJournalStream_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<bool>("matches");
    // Only an exact match counts: both numbers equal, and the whole value is two decimal numbers
    // joined by a colon, with nothing missing or trailing.
    QTest::newRow("same device and inode") << QByteArray("64769:123456") << true;
    QTest::newRow("other inode") << QByteArray("64769:123457") << false;
    QTest::newRow("other device") << QByteArray("8:123456") << false;
    QTest::newRow("unset") << QByteArray() << false;
    QTest::newRow("no colon") << QByteArray("64769") << false;
    QTest::newRow("no device") << QByteArray(":123456") << false;
    QTest::newRow("not numbers") << QByteArray("a:b") << false;
    QTest::newRow("trailing text") << QByteArray("64769:123456x") << false;
}

void TestJournalStream::recognisesItsJournalStream()
{
    QFETCH(QByteArray, variable);
    QFETCH(bool, matches);
    QCOMPARE(JournalStream::isJournalStream(variable, 64769, 123456), matches);
}

void TestJournalStream::prefixesOnlyOnTheJournalStream()
{
    Pipe journal;
    QVERIFY(journal.valid);
    // Built before the variable is set, the same pipe is not prefixed, so the decision is made
    // from the environment at construction.
    QVERIFY(!JournalStream(journal.writeEnd()).isPrefixed());

    qputenv("JOURNAL_STREAM", journal.journalStream());
    JournalStream stream(journal.writeEnd());
    QVERIFY(stream.isPrefixed());
    stream.write(Priority::Warning, QStringLiteral("Could not listen on TCP port 54210"));
    QCOMPARE(journal.read(), QByteArray("<4>Could not listen on TCP port 54210\n"));

    // Another pipe of the same process is not the journal.
    Pipe other;
    // Another pipe has a different inode, so the value in JOURNAL_STREAM does not match it.
    QVERIFY(!JournalStream(other.writeEnd()).isPrefixed());
}

void TestJournalStream::terminalGetsNoPrefixes()
{
    // Opens a pseudo-terminal pair; the secondary side, opened through ptsname, is the descriptor
    // under test.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0)
        QSKIP("no pseudo-terminal on this machine");
    QVERIFY(::grantpt(master) == 0 && ::unlockpt(master) == 0);
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    QVERIFY(terminal >= 0);
    struct stat status = {};
    QCOMPARE(::fstat(terminal, &status), 0);
    // Even named as the journal stream, a terminal is read by a person.
    qputenv("JOURNAL_STREAM",
            QByteArray::number(quint64(status.st_dev)) + ':' + QByteArray::number(quint64(status.st_ino)));
    // Device and inode match the variable here, yet the stream stays unprefixed.
    QVERIFY(!JournalStream(terminal).isPrefixed());
    ::close(terminal);
    ::close(master);
}

void TestJournalStream::qtMessagesCarryTheirLevel()
{
    Pipe journal;
    QVERIFY(journal.valid);
    JournalStream stream(journal.writeEnd());
    // Forces prefixes without going through JOURNAL_STREAM.
    stream.setPrefixed(true);
    {
        // The handler covers only this block; its destruction puts back the handler that was
        // installed before.
        JournalMessageHandler handler(stream);
        qWarning("could not write file: %s", "0001.xml");
        qCritical() << "lost";
        qInfo("saved");
        qDebug("logind Suspend failed");
    }
    // All four messages arrive in order with their levels, including the one written through the
    // qCritical() stream operator.
    QCOMPARE(journal.read(),
             QByteArray("<4>could not write file: 0001.xml\n<3>lost\n<6>saved\n<7>logind Suspend failed\n"));
    // The handler from before is back: nothing more reaches the stream.
    QTest::ignoreMessage(QtWarningMsg, "after");
    qWarning("after");
    QCOMPARE(journal.read(), QByteArray());
}

QTEST_GUILESS_MAIN(TestJournalStream)
#include "TestJournalStream.moc"
