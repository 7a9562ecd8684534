/*
 * Checks how failed uses reach the journal: JournalSender writes field records to a socket path,
 * and FailureJournal reports a FailedUse through a sender, falling back to a JournalStream that
 * writes to a file descriptor. A NotifySocket bound at a temporary path receives the datagrams,
 * which parse reads back; a non-blocking pipe collects what the stream writes. The test reports
 * first with the socket bound, expecting one datagram and nothing on the pipe, then after the
 * socket is gone expects one prefixed line on the pipe instead.
 */
#include "host/FailureJournal.h"
#include "host/JournalSender.h"
#include "host/JournalStream.h"

#include "NotifySocket.h"

#include <QFile>
#include <QMultiMap>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Fields = QList<JournalSender::Field>;

// The journal's reading of a datagram: KEY=VALUE lines, or KEY, a line break, eight bytes
// of length (little-endian), the value and a line break. Empty when the datagram is broken.
QMultiMap<QByteArray, QByteArray> parse(const QByteArray &datagram)
{
    // Worked example of the length form: the value "Night\nly" is 8 bytes, so it arrives as JOB, a
    // line break, the bytes 08 00 00 00 00 00 00 00, the 8 bytes and a closing line break.
    QMultiMap<QByteArray, QByteArray> fields;
    qsizetype at = 0;
    while (at < datagram.size()) {
        const qsizetype lineEnd = datagram.indexOf('\n', at);
        if (lineEnd < 0)
            return {};
        const QByteArray line = datagram.mid(at, lineEnd - at);
        const qsizetype equals = line.indexOf('=');
        // A line with '=' is a plain KEY=VALUE field; only the first '=' splits, so any later ones
        // stay in the value.
        if (equals >= 0) {
            fields.insert(line.left(equals), line.mid(equals + 1));
            at = lineEnd + 1;
            continue;
        }
        // Without '=' the line is a name, and eight length bytes must follow its line break.
        if (lineEnd + 9 > datagram.size())
            return {};
        quint64 size = 0;
        // The bytes are read from the last to the first, each shifted in, so the first byte ends
        // up lowest: little-endian.
        for (int i = 7; i >= 0; --i)
            size = (size << 8) | quint8(datagram.at(lineEnd + 1 + i));
        const qsizetype valueStart = lineEnd + 9;
        // The value must be followed by a line break inside the datagram; a length running past
        // the end also rejects it.
        if (valueStart + qsizetype(size) >= datagram.size() || datagram.at(valueStart + qsizetype(size)) != '\n')
            return {};
        fields.insert(line, datagram.mid(valueStart, qsizetype(size)));
        at = valueStart + qsizetype(size) + 1;
    }
    return fields;
}

// What a stream wrote to a pipe, read back.
QByteArray drain(int fd)
{
    QByteArray bytes;
    char buffer[4096];
    ssize_t got = 0;
    // The pipe is non-blocking, so read returns -1 once it is empty and the loop ends instead of
    // waiting; 0 ends it when the write end is closed.
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, got);
    return bytes;
}

FailedUse failed(const QString &job, const QString &reason, std::optional<int> exitCode, std::optional<int> signal)
{
    FailedUse use;
    use.job = job;
    // Task 1 is expected back as TASK "2", and use 42 as USE "42".
    use.task = 1;
    use.taskKind = QStringLiteral("RunProgram");
    use.exitCode = exitCode;
    use.signal = signal;
    use.reason = reason;
    use.use = 42;
    return use;
}

} // namespace

// Failed uses reach the journal once, at warning priority: as a record with fields of its
// own on the journal's socket, read back here as the journal reads it, or as a prefixed line
// when no socket takes it.
class TestFailureJournal : public QObject
{
    Q_OBJECT

private slots:
    void recordReadsBack_data();
    void recordReadsBack();
    void failureIsToldOnce_data();
    void failureIsToldOnce();
};

void TestFailureJournal::recordReadsBack_data()
{
    QTest::addColumn<Fields>("sent");
    QTest::addColumn<Fields>("received"); // in any order

    QTest::newRow("plain") << Fields{{"MESSAGE", "it failed"}, {"JOB", "Nightly"}}
                           << Fields{{"MESSAGE", "it failed"}, {"JOB", "Nightly"}};
    QTest::newRow("line breaks, '=' and non-ASCII in values")
        << Fields{{"JOB", "Night\nly"},
                  {"REASON", QString::fromUtf8("Zeitlimit \u00fcberschritten = \u65f6\n").toUtf8()},
                  {"EXIT_CODE", ""}}
        << Fields{{"JOB", "Night\nly"},
                  {"REASON", QString::fromUtf8("Zeitlimit \u00fcberschritten = \u65f6\n").toUtf8()},
                  {"EXIT_CODE", ""}};
    // Refused here: a leading underscore, lower case, an empty name, a space, and 65 characters;
    // only OK_1 comes through.
    QTest::newRow("names the journal refuses are left out")
        << Fields{{"_PID", "1"}, {"lower", "x"}, {"", "x"}, {"A B", "x"}, {QByteArray(65, 'A'), "x"}, {"OK_1", "y"}}
        << Fields{{"OK_1", "y"}};
}

void TestFailureJournal::recordReadsBack()
{
    QFETCH(Fields, sent);
    QFETCH(Fields, received);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal"));
    NotifySocket journal(QFile::encodeName(path));
    QVERIFY(journal.isBound());

    JournalSender sender(path);
    QVERIFY(JournalSender::isAvailable(path));
    QVERIFY(sender.send(sent));
    const QMultiMap<QByteArray, QByteArray> fields = parse(journal.next(5000));
    // Comparing sizes shows the refused names are absent, and the "(missing)" default tells an
    // absent field from an empty one such as EXIT_CODE.
    QCOMPARE(fields.size(), received.size());
    for (const auto &[name, value] : received)
        QCOMPARE(fields.value(name, "(missing)"), value);
}

void TestFailureJournal::failureIsToldOnce_data()
{
    QTest::addColumn<FailedUse>("use");
    QTest::addColumn<QByteArray>("exitCode");
    QTest::addColumn<QByteArray>("reason");
    QTest::addColumn<QByteArray>("signal");

    // With no reason given, REASON is built from the exit code: "exit code 3".
    QTest::newRow("exit 3") << failed(QStringLiteral("Nightly"), {}, 3, {}) << QByteArray("3")
                            << QByteArray("exit code 3") << QByteArray();
    QTest::newRow("time limit") << failed(QStringLiteral("Nightly"), QStringLiteral("time limit"), {}, 15)
                                << QByteArray() << QByteArray("time limit") << QByteArray("15");
    QTest::newRow("job with a line break and non-ASCII, could not start")
        << failed(QString::fromUtf8("Sicherung\n\u00e4\u00f6\u00fc"), QStringLiteral("could not start: No such file"),
                  {}, {})
        << QByteArray() << QByteArray("could not start: No such file") << QByteArray();
}

void TestFailureJournal::failureIsToldOnce()
{
    QFETCH(FailedUse, use);
    QFETCH(QByteArray, exitCode);
    QFETCH(QByteArray, reason);
    QFETCH(QByteArray, signal);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal"));
    int pipe[2] = {-1, -1};
    QCOMPARE(::pipe2(pipe, O_NONBLOCK | O_CLOEXEC), 0);
    JournalStream stream(pipe[1]);
    stream.setPrefixed(true);

    {
        NotifySocket journal(QFile::encodeName(path));
        QVERIFY(journal.isBound());
        // The sender writes to the socket bound just above; the stream is used only when that
        // fails.
        FailureJournal failures(stream, std::make_unique<JournalSender>(path));
        failures.report(use);
        const QMultiMap<QByteArray, QByteArray> fields = parse(journal.next(5000));
        QCOMPARE(fields.value("PRIORITY"), QByteArray("4"));
        QCOMPARE(fields.value("SYSLOG_IDENTIFIER"), QByteArray("VSLProSvc"));
        QCOMPARE(fields.value("JOB"), use.job.toUtf8());
        QCOMPARE(fields.value("TASK"), QByteArray("2"));
        QCOMPARE(fields.value("TASK_KIND"), QByteArray("RunProgram"));
        // EXIT_CODE is read with a default, so in rows without a code it must be present with an
        // empty value; SIGNAL, read without one, may be empty or absent.
        QCOMPARE(fields.value("EXIT_CODE", "(missing)"), exitCode);
        QCOMPARE(fields.value("REASON"), reason);
        QCOMPARE(fields.value("SIGNAL"), signal);
        QCOMPARE(fields.value("USE"), QByteArray("42"));
        QCOMPARE(fields.count("JOB"), 1);
        QVERIFY(fields.value("MESSAGE").contains(reason));
        // Once: the stream stays silent when the journal took the record.
        QVERIFY(journal.next(0).isEmpty());
        QVERIFY(drain(pipe[0]).isEmpty());
    }

    // Nobody listens on the socket any more: the line on the stream, at warning level.
    FailureJournal failures(stream, std::make_unique<JournalSender>(path));
    failures.report(use);
    const QByteArray line = drain(pipe[0]);
    // setPrefixed makes the line begin with <4>, the same warning level as PRIORITY 4 in the
    // record.
    QVERIFY2(line.startsWith("<4>Job \xc2\xb4"), line.constData());
    QVERIFY(line.contains(reason));
    // A line break in the job's name does not make a second record of the default level.
    for (const QByteArray &part : line.split('\n'))
        QVERIFY(part.isEmpty() || part.startsWith("<4>"));
    ::close(pipe[0]);
    ::close(pipe[1]);
}

QTEST_GUILESS_MAIN(TestFailureJournal)
#include "TestFailureJournal.moc"
