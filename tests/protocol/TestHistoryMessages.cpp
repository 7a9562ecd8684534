/*
 * Checks that history messages come back unchanged after being written and read again. Each answer
 * row puts two copies of one UseRecord into an Answer, writes it with HistoryMessages::answer,
 * reads it back with readAnswer and compares the second copy through describe. Each request row
 * gives XML text, written by HistoryMessages::request or by hand, to Request::read and compares
 * the resulting HistoryQuery, defaults and bounded values included, as one line.
 */
#include "protocol/HistoryMessages.h"
#include "protocol/MessageType.h"
#include "protocol/Request.h"

#include <QTest>

namespace {

// Every field, so that a field lost on the way shows as a difference.
QString describe(const UseRecord &use)
{
    // An absent optional prints as "none", so an end time, exit code or signal that is lost
    // differs from one that reads back as 0.
    const auto number = [](const auto &value) { return value ? QString::number(*value) : QStringLiteral("none"); };
    // Head and tail go through hex so every byte is compared, a NUL included; an Output that is
    // present but empty prints two empty hex parts and its skipped count, which differs from
    // "none".
    const auto stream = [](const std::optional<UseRecord::Output> &output) {
        return output ? QStringLiteral("%1|%2|%3")
                            .arg(QString::fromLatin1(output->head.toHex()), QString::fromLatin1(output->tail.toHex()))
                            .arg(output->skipped)
                      : QStringLiteral("none");
    };
    return QStringList{QString::number(use.id),
                       use.job,
                       QString::number(use.task),
                       use.taskKind,
                       use.triggerKind,
                       QString::number(use.triggerIndex),
                       use.startedBy,
                       QString::number(use.startMs),
                       number(use.endMs),
                       number(use.exitCode),
                       number(use.signal),
                       QString::number(use.success),
                       use.reason,
                       use.account,
                       use.firstLine,
                       stream(use.output),
                       stream(use.error)}
        .join(QLatin1Char(';'));
}

} // namespace

// Lets QTest::addColumn and QFETCH carry a UseRecord as a data column.
Q_DECLARE_METATYPE(UseRecord)

class TestHistoryMessages : public QObject
{
    Q_OBJECT

private slots:
    void answerComesBackAsSent_data();
    void answerComesBackAsSent();
    void requestComesBackAsSent_data();
    void requestComesBackAsSent();
};

void TestHistoryMessages::answerComesBackAsSent_data()
{
    QTest::addColumn<UseRecord>("use");

    // Ended use: end time and exit code set, signal and starter left empty; firstLine mixes
    // characters that XML gives a meaning to with a tab.
    UseRecord ended;
    ended.id = 42;
    ended.task = 1;
    ended.taskKind = QStringLiteral("RunProgram");
    ended.triggerKind = QStringLiteral("ScheduleTime");
    ended.triggerIndex = 2;
    ended.startMs = 1700000000123;
    ended.endMs = 1700000004567;
    ended.exitCode = 3;
    ended.account = QStringLiteral("backup");
    ended.firstLine = QStringLiteral("it's <not> \"fine\" & done\t!");
    QTest::newRow("ended, text that XML must escape") << ended;

    // Still running: end, exit code and signal stay empty and must come back empty, not as zero.
    UseRecord running;
    running.id = 7;
    running.task = 0;
    running.taskKind = QStringLiteral("RunProgram");
    running.startedBy = QStringLiteral("alice@pc (vestrelctl)");
    running.startMs = 1700000000000;
    QTest::newRow("running: no end, no code") << running;

    // The ended use with its exit code swapped for a signal, so an absent code next to a present
    // signal is covered.
    UseRecord withOutput = ended;
    withOutput.exitCode.reset();
    withOutput.signal = 9;
    withOutput.reason = QStringLiteral("time limit");
    // The length 7 is given because the literal begins with a NUL byte, where a plain char pointer
    // constructor would stop.
    withOutput.output = UseRecord::Output{QByteArray("\x00\x01\xff\x1b[2J", 7), QByteArray("tail\n"), 123456};
    withOutput.error = UseRecord::Output{};
    QTest::newRow("one use with its output, bytes no XML carries") << withOutput;
}

void TestHistoryMessages::answerComesBackAsSent()
{
    QFETCH(UseRecord, use);
    HistoryMessages::Answer answer;
    answer.job = QStringLiteral("Back'up <1>");
    answer.known = true;
    // Two equal uses, so the reader must keep them apart; checking the second catches a record
    // that is shifted or merged.
    answer.uses = {use, use};
    const std::optional<HistoryMessages::Answer> read = HistoryMessages::readAnswer(HistoryMessages::answer(answer));
    QVERIFY(read);
    QCOMPARE(read->job, answer.job);
    QCOMPARE(read->known, true);
    QCOMPARE(read->uses.size(), 2);
    use.job.clear(); // the answer names the job once
    QCOMPARE(describe(read->uses.at(1)), describe(use));
}

void TestHistoryMessages::requestComesBackAsSent_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // job|since|until|failed|limit|use

    HistoryQuery query;
    query.job = QStringLiteral("a'b&c");
    query.sinceMs = 1000;
    query.untilMs = 2000;
    query.failedOnly = true;
    query.limit = 5;
    query.use = 9;
    QTest::newRow("everything") << HistoryMessages::request(query) << "a'b&c|1000|2000|1|5|9";
    // With only Job given, since, until and use read as 0, failedOnly as false and the limit as
    // 100.
    QTest::newRow("only the job") << "<Request Type='History' Job='x'/>"
                                  << "x|0|0|0|100|0";
    // Out-of-range values are brought into bounds, not refused: Limit 999999 becomes 1000, the
    // negative Since 0 and the non-numeric Use 0.
    QTest::newRow("limits held in bounds") << "<Request Type='History' Job='x' Limit='999999' Since='-5' Use='no'/>"
                                           << "x|0|0|0|1000|0";
    QTest::newRow("a limit of 0 gives one") << "<Request Type='History' Job='x' Limit='0'/>"
                                            << "x|0|0|0|1|0";
}

void TestHistoryMessages::requestComesBackAsSent()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // Request::read reads every kind of request, so the type must come out as History before the
    // query counts.
    const std::optional<Request> request = Request::read(text);
    QVERIFY(request);
    QCOMPARE(request->type, QString(MessageType::History));
    const HistoryQuery &query = request->history;
    // failedOnly goes through int so it prints as 0 or 1, as in the expected strings.
    QCOMPARE(QStringLiteral("%1|%2|%3|%4|%5|%6")
                 .arg(query.job)
                 .arg(query.sinceMs)
                 .arg(query.untilMs)
                 .arg(int(query.failedOnly))
                 .arg(query.limit)
                 .arg(query.use),
             expected);
}

QTEST_GUILESS_MAIN(TestHistoryMessages)
#include "TestHistoryMessages.moc"
