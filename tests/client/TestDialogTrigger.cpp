/*
 * Exercises DialogTrigger, the editor for a trigger's key=value map, under a fixed clock and a UK
 * English locale, so run previews and default dates come out the same on every machine. A test
 * picks a kind with choose or loads a map with setMap(loaded(...)), then reads map(), notes(),
 * problem(), the next-runs label and which controls are enabled. typeInto acts as a user editing a
 * field; several checks depend on it, since a problem is only shown once a field has been touched.
 * m_clock is created in initTestCase and kept for all tests, pinning now to a Monday at 16:37:23.
 */
#include "DialogValues.h"

#include "dialogs/DialogTrigger.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>

#include <memory>

namespace {

// Same lookup as in the task tests: a missing widget name ends the run.
template <typename T> T *part(const QDialog &dialog, const char *name)
{
    T *found = dialog.findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("the trigger dialog has no %s", name);
    return found;
}

// A new trigger that repeats runs every time; the count written beside stays 1.
const QStringList EveryTime{"Enabled=true",    "NumUsesLeft=1",    "NumUsesSet=1",
                            "ReUseTimeUnit=1", "ReUseTimeValue=1", "UnlimitedUse=true"};
// Once differs from EveryTime only in UnlimitedUse=false; both write a pause of 1 in unit 1.
const QStringList Once{"Enabled=true",    "NumUsesLeft=1",    "NumUsesSet=1",
                       "ReUseTimeUnit=1", "ReUseTimeValue=1", "UnlimitedUse=false"};

// A Monday afternoon, seconds past the minute.
const QDateTime Now(QDate(2026, 12, 14), QTime(16, 37, 23));

// Selects by item data; currentKind then reports that same key.
void choose(const DialogTrigger &dialog, const QString &kind)
{
    auto *mode = part<QComboBox>(dialog, "comboBoxMode");
    mode->setCurrentIndex(mode->findData(kind));
}

// As a user types into a field: select what is there, type, confirm.
void typeInto(QWidget *field, const QString &text)
{
    // Selecting first makes the typed text replace the old value instead of being inserted into
    // it; other widgets get the keys as they are.
    if (auto *line = qobject_cast<QLineEdit *>(field))
        line->selectAll();
    else if (auto *box = qobject_cast<QAbstractSpinBox *>(field))
        box->selectAll();
    QTest::keyClicks(field, text);
    // Return commits the text, so a spin box takes the typed value before the test reads it back.
    QTest::keyClick(field, Qt::Key_Return);
}

QStringList sorted(QStringList lines)
{
    lines.sort();
    return lines;
}

} // namespace

class TestDialogTrigger : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void newTriggerOfEveryKind_data();
    void newTriggerOfEveryKind();
    void loadAndApplyKeepsWhatWasLoaded_data();
    void loadAndApplyKeepsWhatWasLoaded();
    void applyIsHeldBack_data();
    void applyIsHeldBack();
    void unknownKindIsNotShown();
    void everyControlIsNamedForScreenReaders();
    void usesSayItInWords_data();
    void usesSayItInWords();
    void newUsesFollowTheScheduleModeUntilChosen();
    void loadedUsesStayWhenTheKindChanges();
    void newOneTimeStartsAtTheNextFullHour_data();
    void newOneTimeStartsAtTheNextFullHour();
    void nextRunsAreTrue_data();
    void nextRunsAreTrue();
    void problemShowsAtTheFieldOnceTyped();
    void applyWithAProblemShowsItAndStays();
    void reUsePauseNeedsMoreThanOneRun();
    void newCountdownRunsOnTheHour();

private:
    // Kept for the whole test case so every dialog reads the same now;
    // newOneTimeStartsAtTheNextFullHour makes its own clock for other times.
    std::unique_ptr<FixedDialogClock> m_clock;
};

void TestDialogTrigger::initTestCase()
{
    // Fixed, so that weekday names and date formats read the same on every machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    m_clock = std::make_unique<FixedDialogClock>(Now);
}

void TestDialogTrigger::newTriggerOfEveryKind_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("expected");
    // Without a pause, so that every hour is every hour.
    QTest::newRow("Countdown, an hour") << "Countdown"
                                        << QStringList{"Days=0",          "Enabled=true",     "Hours=1",
                                                       "Minutes=0",       "NumUsesLeft=1",    "NumUsesSet=1",
                                                       "ReUseTimeUnit=1", "ReUseTimeValue=0", "Seconds=0",
                                                       "Type=Countdown",  "UnlimitedUse=true"};
    // The schedule opens on "One time", at the next full hour, once.
    QTest::newRow("ScheduleTime") << "ScheduleTime"
                                  << QStringList{"Date=2026-12-14", "Mode=1", "Time=17:00:00", "TriggerMissed=false",
                                                 "Type=ScheduleTime"} +
                                         Once;
    // Usage kinds open with a threshold of 25 on side 0, measured over 1 of unit 1, and run every
    // time.
    QTest::newRow("CpuUsage") << "CpuUsage"
                              << QStringList{"ThresholdMark=25", "ThresholdSide=0", "TimeUnit=1", "TimeValue=1",
                                             "Type=CpuUsage"} +
                                     EveryTime;
    QTest::newRow("NetUsage") << "NetUsage"
                              << QStringList{"ThresholdMark=25", "ThresholdSide=0", "TimeUnit=1", "TimeValue=1",
                                             "Type=NetUsage"} +
                                     EveryTime;
    // A process trigger starts with no process named, and the dialog still lets it apply until the
    // field is touched.
    QTest::newRow("ProcessState") << "ProcessState"
                                  << QStringList{"Condition=0", "OneSuffice=false", "Process=", "Type=ProcessState"} +
                                         EveryTime;
}

void TestDialogTrigger::newTriggerOfEveryKind()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, expected);
    DialogTrigger dialog;
    choose(dialog, kind);
    // currentKind reports the data key just chosen.
    QCOMPARE(dialog.currentKind(), kind);
    // The whole map must match: a new countdown writes no pause and unlimited use, and a new
    // schedule writes today's date with the next full hour, 17:00 after 16:37:23, and runs once.
    QCOMPARE(textsOf(dialog.map()), sorted(expected));
    // Nothing the user has not touched is called wrong yet.
    QVERIFY(part<QPushButton>(dialog, "pushButtonSubmit")->isEnabled());
}

void TestDialogTrigger::loadAndApplyKeepsWhatWasLoaded_data()
{
    QTest::addColumn<QStringList>("map");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("noted");

    // A 5-unit pause in unit 0 (seconds in the previews below) and three uses, carried by most
    // rows.
    const QStringList uses{"Enabled=true",    "NumUsesLeft=3",    "NumUsesSet=3",
                           "ReUseTimeUnit=0", "ReUseTimeValue=5", "UnlimitedUse=false"};
    // Collapsed, a field the dialog does not know, is written back untouched.
    QTest::newRow("countdown, unknown field survives")
        << QStringList{"Type=Countdown", "Minutes=5", "Seconds=0", "Days=0", "Hours=0", "Collapsed=yes"} + uses
        << QStringList{"Type=Countdown", "Minutes=5", "Seconds=0", "Days=0", "Hours=0", "Collapsed=yes"} + uses
        << false;
    // 150 hours is kept though the row's name says the control stops at 99, and a note says so.
    QTest::newRow("countdown above 99 is kept and noted")
        << QStringList{"Type=Countdown", "Days=0", "Hours=150", "Minutes=0", "Seconds=0"} + uses
        << QStringList{"Type=Countdown", "Days=0", "Hours=150", "Minutes=0", "Seconds=0"} + uses << true;
    // NumUsesLeft=1 comes back as 3, the number set, so applying starts the count over.
    QTest::newRow("uses left start again at the number set")
        << QStringList{"Type=Countdown",  "Days=1",           "Hours=0",           "Minutes=0",
                       "Seconds=0",       "Enabled=true",     "NumUsesLeft=1",     "NumUsesSet=3",
                       "ReUseTimeUnit=0", "ReUseTimeValue=5", "UnlimitedUse=false"}
        << QStringList{"Type=Countdown", "Days=1", "Hours=0", "Minutes=0", "Seconds=0"} + uses << false;
    // 250 uses is kept beyond the control's range and noted.
    QTest::newRow("uses above 100 kept") << QStringList{"Type=Countdown",   "Days=1",           "Hours=0",
                                                        "Minutes=0",        "Seconds=0",        "Enabled=false",
                                                        "NumUsesLeft=250",  "NumUsesSet=250",   "ReUseTimeUnit=2",
                                                        "ReUseTimeValue=1", "UnlimitedUse=true"}
                                         << QStringList{"Type=Countdown",   "Days=1",           "Hours=0",
                                                        "Minutes=0",        "Seconds=0",        "Enabled=false",
                                                        "NumUsesLeft=250",  "NumUsesSet=250",   "ReUseTimeUnit=2",
                                                        "ReUseTimeValue=1", "UnlimitedUse=true"}
                                         << true;
    // For a weekly schedule, Day7=1 is written back as true, days not given are written as false,
    // TriggerMissed=0 becomes false, and Date, used only by a one-time schedule, is dropped.
    QTest::newRow("weekly Sat Sun, no Date")
        << QStringList{"Type=ScheduleTime", "Mode=0",          "Day6=true",      "Day7=1",
                       "Time=22:00:00",     "TriggerMissed=0", "Date=2020-01-01"} +
               uses
        << QStringList{"Type=ScheduleTime", "Mode=0",        "Day1=false",         "Day2=false",
                       "Day3=false",        "Day4=false",    "Day5=false",         "Day6=true",
                       "Day7=true",         "Time=22:00:00", "TriggerMissed=false"} +
               uses
        << false;
    // A one-time schedule keeps its past date and time with a note, and drops the weekday field it
    // does not use.
    QTest::newRow("one time in the past stays in the past")
        << QStringList{"Type=ScheduleTime",  "Mode=1",   "Date=2020-02-29", "Time=06:30:00",
                       "TriggerMissed=true", "Day1=true"} +
               uses
        << QStringList{"Type=ScheduleTime", "Mode=1", "Date=2020-02-29", "Time=06:30:00", "TriggerMissed=true"} + uses
        << true;
    // A threshold of 0 is kept but noted.
    QTest::newRow("threshold 0 is kept")
        << QStringList{"Type=MemUsage", "ThresholdMark=0", "ThresholdSide=1", "TimeValue=2", "TimeUnit=2"} + uses
        << QStringList{"Type=MemUsage", "ThresholdMark=0", "ThresholdSide=1", "TimeValue=2", "TimeUnit=2"} + uses
        << true;
    // A slash-separated process list and both Start and Expire pass through unchanged, with no
    // note.
    QTest::newRow("process names with '/' and start and expire")
        << QStringList{"Type=ProcessState", "Process=rsync/tar",         "Condition=1",
                       "OneSuffice=true",   "Start=2030-01-01T08:00:00", "Expire=2030-02-01T08:00:00"} +
               uses
        << QStringList{"Type=ProcessState", "Process=rsync/tar",         "Condition=1",
                       "OneSuffice=true",   "Start=2030-01-01T08:00:00", "Expire=2030-02-01T08:00:00"} +
               uses
        << false;
}

void TestDialogTrigger::loadAndApplyKeepsWhatWasLoaded()
{
    QFETCH(QStringList, map);
    QFETCH(QStringList, expected);
    QFETCH(bool, noted);
    DialogTrigger dialog;
    QVERIFY(dialog.setMap(loaded(map)));
    QCOMPARE(textsOf(dialog.map()), sorted(expected));
    // notes() is non-empty exactly for the rows marked noted.
    QCOMPARE(!dialog.notes().isEmpty(), noted);
}

void TestDialogTrigger::applyIsHeldBack_data()
{
    QTest::addColumn<QStringList>("map");
    QTest::addColumn<bool>("applies");
    // A weekly schedule with no day, an Expire at or before Start, and a process field of only a
    // space each hold apply back.
    QTest::newRow("weekly without a day") << QStringList{"Type=ScheduleTime", "Mode=0", "Time=22:00:00"} << false;
    QTest::newRow("expire before start") << QStringList{"Type=Countdown", "Minutes=5", "Start=2030-01-02T08:00:00",
                                                        "Expire=2030-01-01T08:00:00"}
                                         << false;
    QTest::newRow("expire at start") << QStringList{"Type=Countdown", "Minutes=5", "Start=2030-01-02T08:00:00",
                                                    "Expire=2030-01-02T08:00:00"}
                                     << false;
    QTest::newRow("no process") << QStringList{"Type=ProcessState", "Process= "} << false;
    // Legal, but said: it fires at once.
    QTest::newRow("countdown of 0") << QStringList{"Type=Countdown"} << true;
    // One day chosen is enough for a weekly schedule.
    QTest::newRow("weekly with a day") << QStringList{"Type=ScheduleTime", "Mode=0", "Day3=true"} << true;
}

void TestDialogTrigger::applyIsHeldBack()
{
    QFETCH(QStringList, map);
    QFETCH(bool, applies);
    DialogTrigger dialog;
    QVERIFY(dialog.setMap(loaded(map)));
    QCOMPARE(part<QPushButton>(dialog, "pushButtonSubmit")->isEnabled(), applies);
    // problem() is empty exactly when apply is enabled, so the button and the text agree.
    QCOMPARE(dialog.problem().isEmpty(), applies);
    // Only the bare countdown row has a one-line map; with every time field at 0 the notes say it
    // fires at once.
    if (applies && map.size() == 1)
        QVERIFY(dialog.notes().contains(QStringLiteral("at once")));
}

void TestDialogTrigger::unknownKindIsNotShown()
{
    DialogTrigger dialog;
    // Kind names match case-sensitively, so "countdown" is refused, and so is a map with no Type.
    QVERIFY(!dialog.setMap(loaded({"Type=countdown", "Minutes=5"})));
    QVERIFY(!dialog.setMap(loaded({"Minutes=5"})));
    // A refused map leaves the dialog on the kind it had, here the new dialog's Countdown.
    QCOMPARE(dialog.currentKind(), QStringLiteral("Countdown"));
}

void TestDialogTrigger::everyControlIsNamedForScreenReaders()
{
    DialogTrigger dialog;
    QCOMPARE(undescribedControls(dialog), QStringList());
}

void TestDialogTrigger::usesSayItInWords_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("written");
    // The spin box says the count in words; 0 shows as every time and is written as one use with
    // UnlimitedUse=true.
    QTest::newRow("a number") << "7"
                              << "Runs: 7 times" << QStringList{"NumUsesLeft=7", "NumUsesSet=7", "UnlimitedUse=false"};
    QTest::newRow("one") << "1"
                         << "Runs: 1 time" << QStringList{"NumUsesLeft=1", "NumUsesSet=1", "UnlimitedUse=false"};
    QTest::newRow("0 is every time") << "0"
                                     << "Runs: every time"
                                     << QStringList{"NumUsesLeft=1", "NumUsesSet=1", "UnlimitedUse=true"};
    // Typing 5, 0, 0: the last digit would take the value out of the control's range and is
    // refused, so 50 stays.
    QTest::newRow("beyond the range is refused")
        << "500"
        << "Runs: 50 times" << QStringList{"NumUsesLeft=50", "NumUsesSet=50", "UnlimitedUse=false"};
}

void TestDialogTrigger::usesSayItInWords()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QStringList, written);
    DialogTrigger dialog;
    auto *uses = part<QSpinBox>(dialog, "spinBoxRepeatCount");
    // A new dialog opens as a countdown running every time.
    QCOMPARE(uses->text(), QStringLiteral("Runs: every time"));
    typeInto(uses, typed);
    QCOMPARE(uses->text(), shown);
    const QVariantMap map = dialog.map();
    // Only the listed lines are checked; the rest of the map is not.
    for (const QString &line : written)
        QVERIFY2(textsOf(map).contains(line), qPrintable(line));
}

void TestDialogTrigger::newUsesFollowTheScheduleModeUntilChosen()
{
    DialogTrigger dialog;
    choose(dialog, QStringLiteral("ScheduleTime"));
    auto *tabs = part<QTabWidget>(dialog, "tabWidgetTime");
    auto *uses = part<QSpinBox>(dialog, "spinBoxRepeatCount");
    // Index 1 is the one-time tab, which a new schedule opens on.
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(uses->text(), QStringLiteral("Runs: 1 time"));
    // Once is all a one-time schedule can do: the control is off and says why.
    QVERIFY(!uses->isEnabled());
    QVERIFY(uses->toolTip().contains(QStringLiteral("runs once")));

    // On the weekly tab, before the user has chosen a count, the every-time default applies.
    tabs->setCurrentIndex(0);
    QVERIFY(uses->isEnabled());
    QCOMPARE(uses->text(), QStringLiteral("Runs: every time"));
    QCOMPARE(dialog.map().value(QStringLiteral("UnlimitedUse")).toBool(), true);
    tabs->setCurrentIndex(1);
    QCOMPARE(uses->text(), QStringLiteral("Runs: 1 time"));

    // The user's own number is kept through later switches.
    tabs->setCurrentIndex(0);
    // Once the user types 3, neither tab switches nor a kind change replace it.
    typeInto(uses, QStringLiteral("3"));
    tabs->setCurrentIndex(1);
    tabs->setCurrentIndex(0);
    choose(dialog, QStringLiteral("Countdown"));
    QCOMPARE(uses->text(), QStringLiteral("Runs: 3 times"));
    QCOMPARE(dialog.map().value(QStringLiteral("NumUsesSet")).toInt(), 3);
}

void TestDialogTrigger::loadedUsesStayWhenTheKindChanges()
{
    DialogTrigger dialog;
    // Loaded with NumUsesSet=4 and no NumUsesLeft.
    QVERIFY(dialog.setMap(loaded({"Type=ScheduleTime", "Mode=1", "Date=2027-01-01", "Time=08:00:00", "NumUsesSet=4",
                                  "UnlimitedUse=false", "Enabled=true"})));
    part<QTabWidget>(dialog, "tabWidgetTime")->setCurrentIndex(0);
    // Neither the tab switch nor the kind change resets a loaded count to a default.
    choose(dialog, QStringLiteral("CpuUsage"));
    QCOMPARE(part<QSpinBox>(dialog, "spinBoxRepeatCount")->text(), QStringLiteral("Runs: 4 times"));
}

void TestDialogTrigger::newOneTimeStartsAtTheNextFullHour_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("expected");
    // 16:37:23 becomes 17:00 on the same day.
    QTest::newRow("afternoon") << Now << QDateTime(QDate(2026, 12, 14), QTime(17, 0));
    // Exactly on the hour still moves a full hour on, 09:00 to 10:00.
    QTest::newRow("on the hour") << QDateTime(QDate(2026, 12, 14), QTime(9, 0))
                                 << QDateTime(QDate(2026, 12, 14), QTime(10, 0));
    // 23:30 rolls over to midnight of the next day, across the year's end.
    QTest::newRow("late evening, tomorrow")
        << QDateTime(QDate(2026, 12, 31), QTime(23, 30)) << QDateTime(QDate(2027, 1, 1), QTime(0, 0));
}

void TestDialogTrigger::newOneTimeStartsAtTheNextFullHour()
{
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, expected);
    // The dialog reads this clock while it lives, as the expected times follow the row's now
    // rather than m_clock's.
    const FixedDialogClock clock(now);
    DialogTrigger dialog;
    choose(dialog, QStringLiteral("ScheduleTime"));
    QCOMPARE(part<QDateEdit>(dialog, "dateEditOneTime")->date(), expected.date());
    QCOMPARE(part<QTimeEdit>(dialog, "timeEditSetTime")->time(), expected.time());
    QVERIFY(part<QLabel>(dialog, "labelNextRuns")->text().startsWith(QStringLiteral("Next runs: ")));
    // A future one-time run gives at least one run, not the none message.
    QVERIFY(!part<QLabel>(dialog, "labelNextRuns")->text().contains(QStringLiteral("none")));
}

void TestDialogTrigger::nextRunsAreTrue_data()
{
    QTest::addColumn<QStringList>("map");
    QTest::addColumn<QString>("expected");
    // Unlimited and enabled, so previews list five runs. For the 90 s countdown below: 16:37:23
    // plus 90 s is 16:38:53, and each later run adds the 1 s pause and 90 s, giving 16:40:24.
    const QStringList every{"Enabled=true", "UnlimitedUse=true", "NumUsesSet=1"};
    QTest::newRow("weekdays at 22:00")
        << QStringList{"Type=ScheduleTime", "Mode=0",    "Day1=true",  "Day2=true",    "Day3=true",
                       "Day4=true",         "Day5=true", "Day6=false", "Time=22:00:00"} +
               every
        << "Next runs: Mon 14/12/2026 22:00; Tue 15/12/2026 22:00; Wed 16/12/2026 22:00; Thu 17/12/2026 22:00; "
           "Fri 18/12/2026 22:00";
    // Runs seconds apart read apart; the pause after each run counts.
    QTest::newRow("countdown of 90 s, seconds shown")
        << QStringList{"Type=Countdown", "Seconds=90", "ReUseTimeValue=1", "ReUseTimeUnit=0"} + every
        << "Next runs: Mon 14/12/2026 16:38:53; Mon 14/12/2026 16:40:24; Mon 14/12/2026 16:41:55; "
           "Mon 14/12/2026 16:43:26; Mon 14/12/2026 16:44:57";
    // A one-time schedule lists a single run even with 3 uses set.
    QTest::newRow("a one-time schedule runs once, whatever the uses")
        << QStringList{"Type=ScheduleTime", "Mode=1",       "Date=2026-12-20",
                       "Time=08:00:00",     "Enabled=true", "NumUsesSet=3"}
        << "Next runs: Sun 20/12/2026 08:00";
    // This row and those below give no runs and say why after "none.".
    QTest::newRow("disabled") << QStringList{"Type=Countdown", "Hours=1", "Enabled=false", "UnlimitedUse=true"}
                              << "Next runs: none. The trigger is disabled.";
    QTest::newRow("no day chosen") << QStringList{"Type=ScheduleTime", "Mode=0", "Time=22:00:00"} + every
                                   << "Next runs: none. Select at least one day of the week.";
    QTest::newRow("expired") << QStringList{"Type=Countdown", "Hours=1", "Expire=2026-12-01T00:00:00"} + every
                             << "Next runs: none. It expired on Tue 01/12/2026 00:00.";
    // Hours=2 puts the first run at 18:37:23, after the 17:00 expiry.
    QTest::newRow("expires before the first run")
        << QStringList{"Type=Countdown", "Hours=2", "Expire=2026-12-14T17:00:00"} + every
        << "Next runs: none. It expires on Mon 14/12/2026 17:00, before it would fire.";
    // 08:00 on the same Monday is already before 16:37:23.
    QTest::newRow("one time in the past")
        << QStringList{"Type=ScheduleTime", "Mode=1", "Date=2026-12-14", "Time=08:00:00", "Enabled=true"}
        << "Next runs: none. Its date and time have passed.";
    // Unit 1 reads as minutes: after 17:37:23 comes a 5 min pause plus an hour, giving 18:42:23.
    QTest::newRow("a pause delays the next start")
        << QStringList{"Type=Countdown", "Hours=1", "ReUseTimeValue=5", "ReUseTimeUnit=1"} + every
        << "Next runs: Mon 14/12/2026 17:37:23; Mon 14/12/2026 18:42:23; Mon 14/12/2026 19:47:23; "
           "Mon 14/12/2026 20:52:23; Mon 14/12/2026 21:57:23";
    // Usage cannot be foreseen, so the label text is empty and the label hidden.
    QTest::newRow("usage cannot be foreseen") << QStringList{"Type=CpuUsage", "ThresholdMark=90"} + every << "";
}

void TestDialogTrigger::nextRunsAreTrue()
{
    QFETCH(QStringList, map);
    QFETCH(QString, expected);
    DialogTrigger dialog;
    QVERIFY(dialog.setMap(loaded(map)));
    const QLabel *preview = part<QLabel>(dialog, "labelNextRuns");
    QCOMPARE(preview->text(), expected);
    // The label shows only when it has text.
    QCOMPARE(preview->isVisibleTo(&dialog), !expected.isEmpty());
}

void TestDialogTrigger::problemShowsAtTheFieldOnceTyped()
{
    DialogTrigger dialog;
    choose(dialog, QStringLiteral("ProcessState"));
    auto *field = part<QLineEdit>(dialog, "lineEditProcessState");
    const QLabel *message = part<QLabel>(dialog, "lineEditProcessStateProblem");
    auto *apply = part<QPushButton>(dialog, "pushButtonSubmit");
    QVERIFY(!message->isVisibleTo(&dialog));
    QVERIFY(apply->isEnabled());

    // Typing and then clearing marks the field touched; an empty, untouched field shows nothing.
    typeInto(field, QStringLiteral("x"));
    field->clear();
    QVERIFY(message->isVisibleTo(&dialog));
    QCOMPARE(message->text(), QStringLiteral("Enter at least one process name."));
    // The field carries a problem property, and screen readers get the same message through its
    // accessible description.
    QVERIFY(field->property("problem").toBool());
    QCOMPARE(field->accessibleDescription(), message->text());
    QVERIFY(!apply->isEnabled());
    // The apply tooltip points to the marked fields.
    QVERIFY(apply->toolTip().contains(QStringLiteral("marked fields")));

    // A valid name clears every sign of the problem.
    typeInto(field, QStringLiteral("rsync"));
    QVERIFY(!message->isVisibleTo(&dialog));
    QVERIFY(!field->property("problem").toBool());
    QVERIFY(apply->isEnabled());
}

void TestDialogTrigger::applyWithAProblemShowsItAndStays()
{
    DialogTrigger dialog;
    choose(dialog, QStringLiteral("ScheduleTime"));
    // Weekly with no day yet; no message shows until apply is tried.
    part<QTabWidget>(dialog, "tabWidgetTime")->setCurrentIndex(0);
    const QLabel *message = part<QLabel>(dialog, "frameDaysProblem");
    QVERIFY(!message->isVisibleTo(&dialog));
    const QSignalSpy accepted(&dialog, &QDialog::accepted);

    // Shown and exposed so real mouse clicks land and isVisible reflects the window on screen.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The click is refused, shows the day message and keeps the dialog open.
    QTest::mouseClick(part<QPushButton>(dialog, "pushButtonSubmit"), Qt::LeftButton);
    QCOMPARE(accepted.count(), 0);
    QVERIFY(message->isVisible());
    QCOMPARE(message->text(), QStringLiteral("Select at least one day of the week."));

    // Choosing one day clears the message, and the next click accepts.
    QTest::mouseClick(part<QPushButton>(dialog, "pushButtonWednesday"), Qt::LeftButton);
    QVERIFY(!message->isVisible());
    QTest::mouseClick(part<QPushButton>(dialog, "pushButtonSubmit"), Qt::LeftButton);
    QCOMPARE(accepted.count(), 1);
}

void TestDialogTrigger::reUsePauseNeedsMoreThanOneRun()
{
    DialogTrigger dialog;
    auto *uses = part<QSpinBox>(dialog, "spinBoxRepeatCount");
    auto *pause = part<QSpinBox>(dialog, "spinBoxRepeatValue");
    // A new countdown runs every time, so a pause between runs is allowed.
    QVERIFY(pause->isEnabled());
    // At 1 run there is no next run to pause before, so the pause value and unit are both
    // disabled, with a tooltip saying why.
    typeInto(uses, QStringLiteral("1"));
    QVERIFY(!pause->isEnabled());
    QVERIFY(!part<QComboBox>(dialog, "comboBoxRepeatUnit")->isEnabled());
    QVERIFY(pause->toolTip().contains(QStringLiteral("more than once")));
    typeInto(uses, QStringLiteral("2"));
    QVERIFY(pause->isEnabled());
}

void TestDialogTrigger::newCountdownRunsOnTheHour()
{
    DialogTrigger dialog;
    // A pause of 0 shows as "No pause".
    QCOMPARE(part<QSpinBox>(dialog, "spinBoxRepeatValue")->text(), QStringLiteral("No pause"));
    // Hourly from 16:37:23 with no pause, the runs stay at 37:23 past each hour.
    QCOMPARE(part<QLabel>(dialog, "labelNextRuns")->text(),
             QStringLiteral("Next runs: Mon 14/12/2026 17:37:23; Mon 14/12/2026 18:37:23; Mon 14/12/2026 19:37:23; "
                            "Mon 14/12/2026 20:37:23; Mon 14/12/2026 21:37:23"));
    // Watching a condition keeps its minute; a pause the user set is kept through kinds.
    choose(dialog, QStringLiteral("MemUsage"));
    // A usage kind, with no pause set by the user, writes a pause of 1 in unit 1.
    QCOMPARE(dialog.map().value(QStringLiteral("ReUseTimeValue")).toInt(), 1);
    part<QSpinBox>(dialog, "spinBoxRepeatValue")->setValue(10);
    // The 10 the user set survives the switch back.
    choose(dialog, QStringLiteral("Countdown"));
    QCOMPARE(dialog.map().value(QStringLiteral("ReUseTimeValue")).toInt(), 10);
}

QTEST_MAIN(TestDialogTrigger)
#include "TestDialogTrigger.moc"
