/*
 * Checks the history side of the control tool with table-driven Qt tests: how a --since text
 * becomes a local time against a fixed now, which history, output and settings arguments
 * CtlArguments::parse accepts and with what error it refuses the rest, and how
 * HistoryCommands::table lays out finished, cut-off and still-running uses. Each _data function
 * fills rows that the slot after it reads by column name, so the column names and types must match
 * that slot's QFETCH calls.
 */
#include "ctl/CtlArguments.h"
#include "ctl/HistoryCommands.h"

#include <QTest>

class TestHistoryCommands : public QObject
{
    Q_OBJECT

private slots:
    void sinceIsReadAsAUserWritesIt_data();
    void sinceIsReadAsAUserWritesIt();
    void historyArguments_data();
    void historyArguments();
    void tableShowsEveryKindOfEnd();
};

void TestHistoryCommands::sinceIsReadAsAUserWritesIt_data()
{
    QTest::addColumn<QString>("text");
    // An empty expected string stands for a refusal, because the slot turns a missing optional
    // into an empty QString before comparing.
    QTest::addColumn<QString>("expected"); // local time, or empty: refused

    QTest::newRow("a date") << "2026-03-04"
                            << "2026-03-04T00:00:00";
    QTest::newRow("date and time") << "2026-03-04T22:00"
                                   << "2026-03-04T22:00:00";
    // Relative rows count back from the fixed now of 2026-06-10 12:00 set in the slot: 90m gives
    // 10:30, 12h gives midnight of that day, 2d gives 06-08 12:00 and 1w goes seven days back to
    // 06-03 12:00.
    QTest::newRow("minutes ago") << "90m"
                                 << "2026-06-10T10:30:00";
    QTest::newRow("hours ago") << "12h"
                               << "2026-06-10T00:00:00";
    QTest::newRow("days ago") << "2d"
                              << "2026-06-08T12:00:00";
    QTest::newRow("a week ago") << "1w"
                                << "2026-06-03T12:00:00";
    // A number without a unit, a word and a negative amount are all refused rather than read in
    // some other way.
    QTest::newRow("no unit") << "12"
                             << "";
    QTest::newRow("a word") << "yesterday"
                            << "";
    QTest::newRow("negative") << "-2d"
                              << "";
}

void TestHistoryCommands::sinceIsReadAsAUserWritesIt()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // A fixed now, not the clock, keeps the relative rows the same on every run.
    const QDateTime now(QDate(2026, 6, 10), QTime(12, 0));
    const std::optional<QDateTime> since = HistoryCommands::parseSince(text, now);
    // ISODate prints seconds, so a date alone is expected as T00:00:00.
    QCOMPARE(since ? since->toString(Qt::ISODate) : QString(), expected);
}

void TestHistoryCommands::historyArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Either the parser's error text, or a line rebuilt from the parsed fields in the order the
    // slot writes them.
    QTest::addColumn<QString>("expected"); // the error, or what was read

    QTest::newRow("everything") << QStringList{"history", "Backup", "-n", "5", "--failed", "--since", "2d", "--json"}
                                << "Backup n=5 failed since=2d json";
    // A missing -n and --since both print as "-", so this row proves that neither gets a value the
    // user did not give.
    QTest::newRow("defaults") << QStringList{"history", "3"} << "3 n=- since=-";
    // The count must lie between 1 and 1000, so 0 sits just below the range.
    QTest::newRow("n of 0") << QStringList{"history", "Backup", "-n", "0"}
                            << "-n takes a count from 1 to 1000, not '0'";
    QTest::newRow("since no time") << QStringList{"history", "Backup", "--since", "soon"}
                                   << "--since takes a date (2026-03-04), a date and time (2026-03-04T22:00) or how "
                                      "long ago (90m, 12h, 2d, 1w), not 'soon'";
    QTest::newRow("output of a use") << QStringList{"output", "Backup", "17"} << "Backup 17 n=- since=-";
    // USE must be a number, so a word such as "last" is refused.
    QTest::newRow("output of no use") << QStringList{"output", "Backup", "last"}
                                      << "USE is the number 'vestrelctl history' shows, not 'last'";
    // All three history limits are given because the slot prints days and megabytes only when
    // --history-uses was read.
    QTest::newRow("history settings") << QStringList{"settings", "--history-uses", "5", "--history-days",
                                                     "7",        "--history-mb",   "50"}
                                      << "n=- since=- uses=5 days=7 mb=50";
    QTest::newRow("history days of 0") << QStringList{"settings", "--history-days", "0"}
                                       << "--history-days takes days from 1 to 36500, not '0'";
}

void TestHistoryCommands::historyArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    const CtlArguments args = CtlArguments::parse(arguments);
    if (!args.isValid()) {
        QCOMPARE(args.error, expected);
        return;
    }
    // Rebuilds the reading in a fixed order: positionals, n, failed, since, json, then the history
    // limits.
    QStringList parts = args.positionals;
    parts << (args.historyCount ? QStringLiteral("n=%1").arg(*args.historyCount) : QStringLiteral("n=-"));
    if (args.failedOnly)
        parts << QStringLiteral("failed");
    parts << QStringLiteral("since=") + args.since.value_or(QStringLiteral("-"));
    if (args.json)
        parts << QStringLiteral("json");
    // Days and megabytes print -1 when missing, which would make a partly read set of limits
    // visible in the comparison.
    if (args.historyUses)
        parts << QStringLiteral("uses=%1 days=%2 mb=%3")
                     .arg(*args.historyUses)
                     .arg(args.historyDays.value_or(-1))
                     .arg(args.historyMegabytes.value_or(-1));
    QCOMPARE(parts.join(QLatin1Char(' ')), expected);
}

void TestHistoryCommands::tableShowsEveryKindOfEnd()
{
    // Three records share one start: one ended with code 0, one was stopped by signal 15 with a
    // reason and no output, and one has no end yet.
    UseRecord ok;
    ok.id = 3;
    ok.startMs = QDateTime(QDate(2026, 6, 10), QTime(22, 0)).toMSecsSinceEpoch();
    ok.endMs = ok.startMs + 1500;
    ok.exitCode = 0;
    ok.success = true;
    // The output line holds an escape character, and the expected table shows it as U+FFFD with
    // the rest of the text kept, so the raw control byte does not reach the terminal.
    ok.firstLine = QStringLiteral("done \x1b[2J");
    UseRecord cut = ok;
    cut.id = 2;
    // 3723000 ms is 1 h 2 min 3 s, which the table shows as "1 h 2 min" without seconds, while
    // 1500 ms shows as "1.5 s".
    cut.endMs = ok.startMs + 3723000;
    cut.exitCode.reset();
    cut.signal = 15;
    cut.success = false;
    cut.reason = QStringLiteral("time limit");
    cut.firstLine.clear();
    // Copied from ok, so it keeps firstLine and still shows it; with no end it gets "-" for
    // duration and exit and "running" as its result even though success is false.
    UseRecord running = ok;
    running.id = 1;
    running.endMs.reset();
    running.exitCode.reset();
    running.success = false;
    // Rows keep the order given, not sorted by id, columns are aligned with spaces, and every row,
    // the last one too, ends with a newline.
    QCOMPARE(HistoryCommands::table({ok, cut, running}),
             QStringLiteral("USE  START                DURATION   RESULT   EXIT       REASON      OUTPUT\n"
                            "3    2026-06-10 22:00:00  1.5 s      ok       0                      done \ufffd[2J\n"
                            "2    2026-06-10 22:00:00  1 h 2 min  FAILED   signal 15  time limit\n"
                            "1    2026-06-10 22:00:00  -          running  -                      done \ufffd[2J\n"));
}

QTEST_GUILESS_MAIN(TestHistoryCommands)
#include "TestHistoryCommands.moc"
