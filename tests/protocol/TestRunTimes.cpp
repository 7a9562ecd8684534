/*
 * Checks RunTimes, which lists a trigger's coming fire times from its type and field map, along
 * with its weekday-offset and countdown-period helpers. Each upcoming() row asks for at most five
 * moments after Monday 2026-03-02 09:00 and compares them as text with day names. initTestCase
 * therefore has to set the C locale before any row runs. The rows are built in the *_data slots
 * and fetched by column name in the matching test slot.
 */
#include "protocol/RunTimes.h"

#include <QTest>

namespace {

// 2026-03-02 is a Monday.
const QDateTime Monday9 = QDateTime(QDate(2026, 3, 2), QTime(9, 0));

// Formats to whole seconds, so moments less than a second apart print the same text; the day name
// comes from the default locale.
QStringList texts(const QList<QDateTime> &moments)
{
    QStringList result;
    for (const QDateTime &moment : moments)
        result << moment.toString(QStringLiteral("ddd yyyy-MM-dd HH:mm:ss"));
    return result;
}

} // namespace

// When the time triggers fire: the one set of rules the service fires by and the editor
// previews with.
class TestRunTimes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void upcoming_data();
    void upcoming();
    void nextWeekdayOffset_data();
    void nextWeekdayOffset();
    void countdownPeriod();
};

void TestRunTimes::initTestCase()
{
    // Day names in the expectations are English.
    QLocale::setDefault(QLocale::c());
}

void TestRunTimes::upcoming_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<AttributeMap>("fields");
    QTest::addColumn<QStringList>("moments");

    // Most rows start from this map; the one-time and used-up rows build their own without it.
    const AttributeMap unlimited{{"UnlimitedUse", "true"}};
    // Takes fields by value and overlays more on that copy, so a key in more replaces the same key
    // while the base maps stay unchanged for later rows.
    auto with = [](AttributeMap fields, const AttributeMap &more) {
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            fields.insert(it.key(), it.value());
        return fields;
    };

    // The expected days show Day1, Day3 and Day5 as Monday, Wednesday and Friday; at 09:00
    // Monday's 22:00 is still ahead, so Monday itself comes first.
    const AttributeMap weekdays =
        with(unlimited, {{"Mode", "0"}, {"Time", "22:00:00"}, {"Day1", "true"}, {"Day3", "true"}, {"Day5", "true"}});
    QTest::newRow("weekly Mon Wed Fri") << "ScheduleTime" << weekdays
                                        << QStringList{"Mon 2026-03-02 22:00:00", "Wed 2026-03-04 22:00:00",
                                                       "Fri 2026-03-06 22:00:00", "Mon 2026-03-09 22:00:00",
                                                       "Wed 2026-03-11 22:00:00"};
    // At 09:00 Monday's 08:00 has already passed, so the list starts on Wednesday.
    QTest::newRow("weekly, today's time gone")
        << "ScheduleTime" << with(weekdays, {{"Time", "08:00:00"}})
        << QStringList{"Wed 2026-03-04 08:00:00", "Fri 2026-03-06 08:00:00", "Mon 2026-03-09 08:00:00",
                       "Wed 2026-03-11 08:00:00", "Fri 2026-03-13 08:00:00"};
    // With no DayN field set every day counts, and Monday's 08:00 is gone, so Tuesday leads.
    QTest::newRow("weekly, no day is every day")
        << "ScheduleTime" << with(unlimited, {{"Mode", "0"}, {"Time", "08:00:00"}})
        << QStringList{"Tue 2026-03-03 08:00:00", "Wed 2026-03-04 08:00:00", "Thu 2026-03-05 08:00:00",
                       "Fri 2026-03-06 08:00:00", "Sat 2026-03-07 08:00:00"};
    // NumUsesLeft caps the list at two although five are asked for; NumUsesSet does not add to it.
    QTest::newRow("weekly, two uses left")
        << "ScheduleTime" << with(weekdays, {{"UnlimitedUse", "false"}, {"NumUsesLeft", "2"}, {"NumUsesSet", "9"}})
        << QStringList{"Mon 2026-03-02 22:00:00", "Wed 2026-03-04 22:00:00"};
    // Start on Thursday skips Monday and Wednesday, and Wednesday the 11th at 22:00 equals Expire
    // and is left out, so only two moments remain.
    QTest::newRow("weekly from Start until Expire")
        << "ScheduleTime" << with(weekdays, {{"Start", "2026-03-05T00:00:00"}, {"Expire", "2026-03-11T22:00:00"}})
        << QStringList{"Fri 2026-03-06 22:00:00", "Mon 2026-03-09 22:00:00"};
    QTest::newRow("one time ahead") << "ScheduleTime"
                                    << AttributeMap{{"Mode", "1"}, {"Date", "2026-04-01"}, {"Time", "06:30:00"}}
                                    << QStringList{"Wed 2026-04-01 06:30:00"};
    // The date is the day before the start moment, so nothing is left.
    QTest::newRow("one time gone") << "ScheduleTime"
                                   << AttributeMap{{"Mode", "1"}, {"Date", "2026-03-01"}, {"Time", "06:30:00"}}
                                   << QStringList();
    // Weekly mode without a Time gives no moments at all.
    QTest::newRow("no time") << "ScheduleTime" << with(unlimited, {{"Mode", "0"}}) << QStringList();
    // The first fire comes one whole period after the start, 09:00 plus 90 minutes giving 10:30,
    // and then every 90 minutes.
    QTest::newRow("countdown 90 minutes")
        << "Countdown" << with(unlimited, {{"Hours", "1"}, {"Minutes", "30"}})
        << QStringList{"Mon 2026-03-02 10:30:00", "Mon 2026-03-02 12:00:00", "Mon 2026-03-02 13:30:00",
                       "Mon 2026-03-02 15:00:00", "Mon 2026-03-02 16:30:00"};
    // The period starts over once the pause after a use has ended.
    QTest::newRow("countdown with a longer pause")
        << "Countdown" << with(unlimited, {{"Minutes", "10"}, {"ReUseTimeValue", "1"}, {"ReUseTimeUnit", "2"}})
        << QStringList{"Mon 2026-03-02 09:10:00", "Mon 2026-03-02 10:20:00", "Mon 2026-03-02 11:30:00",
                       "Mon 2026-03-02 12:40:00", "Mon 2026-03-02 13:50:00"};
    // In both pause rows the spacing is pause plus period: 60 + 10 = 70 minutes in the row above,
    // 2 + 10 = 12 minutes here.
    QTest::newRow("countdown with a shorter pause")
        << "Countdown" << with(unlimited, {{"Minutes", "10"}, {"ReUseTimeValue", "2"}, {"ReUseTimeUnit", "1"}})
        << QStringList{"Mon 2026-03-02 09:10:00", "Mon 2026-03-02 09:22:00", "Mon 2026-03-02 09:34:00",
                       "Mon 2026-03-02 09:46:00", "Mon 2026-03-02 09:58:00"};
    // A zero period fires at once at 09:00:00 and then once per pause, here every 5 seconds.
    QTest::newRow("countdown of 0 with a pause")
        << "Countdown" << with(unlimited, {{"ReUseTimeValue", "5"}, {"ReUseTimeUnit", "0"}})
        << QStringList{"Mon 2026-03-02 09:00:00", "Mon 2026-03-02 09:00:05", "Mon 2026-03-02 09:00:10",
                       "Mon 2026-03-02 09:00:15", "Mon 2026-03-02 09:00:20"};
    // Four times a second at most, as the service fires it.
    QTest::newRow("countdown of 0 without a pause")
        << "Countdown" << with(unlimited, {{"ReUseTimeValue", "0"}})
        << QStringList{"Mon 2026-03-02 09:00:00", "Mon 2026-03-02 09:00:00", "Mon 2026-03-02 09:00:00",
                       "Mon 2026-03-02 09:00:00", "Mon 2026-03-02 09:00:01"};
    // Without UnlimitedUse and with zero uses left nothing is listed, whatever the period.
    QTest::newRow("countdown used up") << "Countdown" << AttributeMap{{"Minutes", "5"}, {"NumUsesLeft", "0"}}
                                       << QStringList();
    // A usage-based trigger type has no schedule, so its list is empty even with unlimited use.
    QTest::newRow("usage trigger has no times") << "CpuUsage" << unlimited << QStringList();
}

void TestRunTimes::upcoming()
{
    QFETCH(QString, type);
    QFETCH(AttributeMap, fields);
    QFETCH(QStringList, moments);
    // In the no-pause countdown row, four moments 250 ms apart all print as 09:00:00, and the
    // fifth, at one second, prints as 09:00:01.
    QCOMPARE(texts(RunTimes::upcoming(type, fields, Monday9, 5)), moments);
}

void TestRunTimes::nextWeekdayOffset_data()
{
    QTest::addColumn<QString>("days");
    QTest::addColumn<int>("weekday");
    QTest::addColumn<int>("offset");
    // Index 0 of days is Monday and index 6 Sunday, weekday runs from 1 for Monday to 7 for
    // Sunday, and the offset counts days to the next selected day strictly after today.
    QTest::newRow("none is every day") << "0000000" << 3 << 1;
    // Today alone being selected gives a week ahead, never zero.
    QTest::newRow("only today: a week") << "0010000" << 3 << 7;
    QTest::newRow("Sunday to Monday") << "1000000" << 7 << 1;
    // From Friday (5) the next selected day is Monday, three days on, even though Friday itself is
    // selected.
    QTest::newRow("Friday to Monday") << "1000100" << 5 << 3;
}

void TestRunTimes::nextWeekdayOffset()
{
    QFETCH(QString, days);
    QFETCH(int, weekday);
    QFETCH(int, offset);
    // Value-initialised, so every day starts unselected, and any character other than '1' leaves
    // it that way.
    RunTimes::Weekdays selected{};
    for (int i = 0; i < 7; ++i)
        selected[i] = days[i] == QLatin1Char('1');
    QCOMPARE(RunTimes::nextWeekdayOffset(selected, weekday), offset);
}

void TestRunTimes::countdownPeriod()
{
    // One day, two hours, three minutes and four seconds add up to 93,784 seconds, which is
    // 93,784,000 ms.
    QCOMPARE(RunTimes::countdownPeriodMs({{"Days", "1"}, {"Hours", "2"}, {"Minutes", "3"}, {"Seconds", "4"}}),
             qint64(((24 + 2) * 3600 + 3 * 60 + 4) * 1000));
    // A negative field gives no period below zero.
    QCOMPARE(RunTimes::countdownPeriodMs({{"Seconds", "-5"}}), qint64(0));
    // The largest int of days, about 1.86e17 ms, must still come out exact, so the sum has to be
    // done in 64 bits.
    QCOMPARE(RunTimes::countdownPeriodMs({{"Days", "2147483647"}}), qint64(2147483647) * 86'400'000);
}

QTEST_GUILESS_MAIN(TestRunTimes)
#include "TestRunTimes.moc"
