/*
 * Exercises DialogTask, the editor for a task's key=value map, through its named child widgets and
 * its map, setMap, notes and argumentsPreview methods. A test either picks a kind with choose and
 * reads back map(), or feeds a map through setMap(loaded(...)) and checks what map() writes, which
 * controls are enabled and which problem or note is shown. Maps are compared as sorted "key=value"
 * lines, so field order never matters. Widgets are found by object name, and a missing name stops
 * the whole run.
 */
#include "DialogValues.h"

#include "dialogs/DialogTask.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

namespace {

// Looks a child up by object name and type; qFatal ends the run at once, since every later use
// would go through a null pointer.
template <typename T> T *part(const QDialog &dialog, const char *name)
{
    T *found = dialog.findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("the task dialog has no %s", name);
    return found;
}

// Picks the kind by the item's data, not its visible text; findData gives -1 for an unknown kind,
// which leaves the box with no selection.
void choose(const DialogTask &dialog, const QString &kind)
{
    auto *mode = part<QComboBox>(dialog, "comboBoxMode");
    mode->setCurrentIndex(mode->findData(kind));
}

// A new task runs every time its job runs.
const QStringList Common{"Enabled=true", "NumUsesLeft=1", "NumUsesSet=1", "UnlimitedUse=true"};

// Takes the list by value and sorts that copy, so expectations can be written in any order.
QStringList sorted(QStringList lines)
{
    lines.sort();
    return lines;
}

} // namespace

class TestDialogTask : public QObject
{
    Q_OBJECT

private slots:
    void newTaskOfEveryKind_data();
    void newTaskOfEveryKind();
    void loadAndApplyKeepsWhatWasLoaded_data();
    void loadAndApplyKeepsWhatWasLoaded();
    void delayStaysBetweenRestartAndShutdown();
    void applyIsHeldBack_data();
    void applyIsHeldBack();
    void fieldsAdmitWhatLinuxAdmits_data();
    void fieldsAdmitWhatLinuxAdmits();
    void argumentsAreShownAsSplit();
    void everyControlIsNamedForScreenReaders();
    void timeLimitUnit_data();
    void timeLimitUnit();
    void programPathProblemShowsAtTheField();
    void usedUpComesBackSwitchedOn_data();
    void usedUpComesBackSwitchedOn();
};

void TestDialogTask::newTaskOfEveryKind_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("expected");
    // Only Shutdown and Restart carry a Delay, and only the kinds that need one carry a process or
    // program field; Standby and Hibernate write nothing beyond Type and Common.
    QTest::newRow("Shutdown") << "Shutdown" << QStringList{"Delay=0", "Type=Shutdown"};
    QTest::newRow("Restart") << "Restart" << QStringList{"Delay=0", "Type=Restart"};
    QTest::newRow("Standby") << "Standby" << QStringList{"Type=Standby"};
    QTest::newRow("Hibernate") << "Hibernate" << QStringList{"Type=Hibernate"};
    QTest::newRow("EndProcess") << "EndProcess" << QStringList{"ProcessName=", "Type=EndProcess"};
    // Run as and the time limit stay away while unused.
    QTest::newRow("RunProgram") << "RunProgram" << QStringList{"Args=", "Path=", "RetS=0", "Type=RunProgram", "WDir="};
}

void TestDialogTask::newTaskOfEveryKind()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, expected);
    DialogTask dialog;
    choose(dialog, kind);
    // Expected lines plus Common, sorted, must equal the whole map, so a field written in excess
    // fails the row too.
    QCOMPARE(textsOf(dialog.map()), sorted(expected + Common));
}

void TestDialogTask::loadAndApplyKeepsWhatWasLoaded_data()
{
    QTest::addColumn<QStringList>("map");
    QTest::addColumn<QStringList>("expected");
    // Begin and the use counts ride along in every row to show that fields outside the kind's page
    // survive.
    const QStringList uses{"Enabled=false", "NumUsesLeft=4", "NumUsesSet=4", "UnlimitedUse=true",
                           "Begin=2030-01-01T08:00:00"};
    // Every field comes back unchanged, including RunAs, a negative RetS and a time limit of 2 in
    // unit 2.
    QTest::newRow("run program as an account with a limit")
        << QStringList{"Type=RunProgram", "Path=/usr/bin/rsync", "Args=-a \"/home/a b\" /mnt", "WDir=/tmp",
                       "RetS=-3",         "RunAs=backup",        "TimeLimitValue=2",           "TimeLimitUnit=2",
                       "Future=1"} +
               uses
        << QStringList{"Type=RunProgram", "Path=/usr/bin/rsync", "Args=-a \"/home/a b\" /mnt", "WDir=/tmp",
                       "RetS=-3",         "RunAs=backup",        "TimeLimitValue=2",           "TimeLimitUnit=2",
                       "Future=1"} +
               uses;
    // Delay belongs to shutdown and restart, so an end-process task drops it; a process name with
    // a slash and a space is kept whole.
    QTest::newRow("end process, fields of other kinds go")
        << QStringList{"Type=EndProcess", "ProcessName=firefox-esr/Web Content", "Delay=30"} + uses
        << QStringList{"Type=EndProcess", "ProcessName=firefox-esr/Web Content"} + uses;
    // A WakeUp task and its time pass through unchanged.
    QTest::newRow("wake up") << QStringList{"Type=WakeUp", "WakeUpTime=05:45:00"} + uses
                             << QStringList{"Type=WakeUp", "WakeUpTime=05:45:00"} + uses;
    // 5000 is kept though the row's name says the delay control stops at 999.
    QTest::newRow("delay above 999 kept")
        << QStringList{"Type=Restart", "Delay=5000"} + uses << QStringList{"Type=Restart", "Delay=5000"} + uses;
}

void TestDialogTask::loadAndApplyKeepsWhatWasLoaded()
{
    QFETCH(QStringList, map);
    QFETCH(QStringList, expected);
    DialogTask dialog;
    QVERIFY(dialog.setMap(loaded(map)));
    QCOMPARE(textsOf(dialog.map()), sorted(expected));
}

void TestDialogTask::delayStaysBetweenRestartAndShutdown()
{
    DialogTask dialog;
    choose(dialog, QStringLiteral("Restart"));
    // A delay set while Restart is chosen is still written after switching to Shutdown, so both
    // kinds share one delay value.
    part<QSpinBox>(dialog, "spinBoxShutdownDelay")->setValue(30);
    choose(dialog, QStringLiteral("Shutdown"));
    QCOMPARE(dialog.map().value(QStringLiteral("Delay")).toInt(), 30);
}

void TestDialogTask::applyIsHeldBack_data()
{
    QTest::addColumn<QStringList>("map");
    QTest::addColumn<bool>("applies");
    // A path of only spaces counts as no program, as does a process field of only slashes; an
    // Expire before Begin holds back any kind.
    QTest::newRow("no program") << QStringList{"Type=RunProgram", "Path=  "} << false;
    QTest::newRow("program") << QStringList{"Type=RunProgram", "Path=/bin/true"} << true;
    QTest::newRow("no process to end") << QStringList{"Type=EndProcess", "ProcessName=//"} << false;
    QTest::newRow("expire before begin") << QStringList{"Type=Standby", "Begin=2030-01-02T08:00:00",
                                                        "Expire=2030-01-01T08:00:00"}
                                         << false;
}

void TestDialogTask::applyIsHeldBack()
{
    QFETCH(QStringList, map);
    QFETCH(bool, applies);
    DialogTask dialog;
    QVERIFY(dialog.setMap(loaded(map)));
    // The submit button reflects the problem as soon as the map is loaded, before any click.
    QCOMPARE(part<QPushButton>(dialog, "pushButtonSubmit")->isEnabled(), applies);
}

void TestDialogTask::fieldsAdmitWhatLinuxAdmits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("admitted");
    // Characters a shell would treat specially are allowed, as a Linux path or argument may hold
    // them; only tab and line break are refused.
    QTest::newRow("shell-looking path") << "/opt/a (b)/run|it*?<x>.sh" << true;
    QTest::newRow("quotes and backslash") << "it's \"a\\b\"" << true;
    QTest::newRow("tab") << "a\tb" << false;
    QTest::newRow("line break") << "a\nb" << false;
}

void TestDialogTask::fieldsAdmitWhatLinuxAdmits()
{
    QFETCH(QString, text);
    QFETCH(bool, admitted);
    DialogTask dialog;
    for (const char *name :
         {"lineEditRunProgPath", "lineEditRunProgArgs", "lineEditRunProgWDir", "lineEditEndProcess"}) {
        const QLineEdit *edit = part<QLineEdit>(dialog, name);
        // validate may change the text and cursor it is given, so each field gets a fresh copy and
        // position.
        QString copy = text;
        int position = 0;
        // Only Acceptable counts as admitted; Intermediate is treated like Invalid.
        QCOMPARE(edit->validator()->validate(copy, position) == QValidator::Acceptable, admitted);
    }
}

void TestDialogTask::argumentsAreShownAsSplit()
{
    DialogTask dialog;
    // Two spaces, a quoted path holding a space, and a lone apostrophe: quotes group and are
    // removed, the apostrophe inside a word stays literal, and runs of spaces separate.
    part<QLineEdit>(dialog, "lineEditRunProgArgs")->setText(QStringLiteral("-a  \"/home/a b\" it's"));
    // Each argument is wrapped in single angle quotation marks so spaces inside one can be seen;
    // here three arguments result.
    QCOMPARE(dialog.argumentsPreview(), QString::fromUtf8("\u2039-a\u203a \u2039/home/a b\u203a \u2039it's\u203a"));
}

void TestDialogTask::everyControlIsNamedForScreenReaders()
{
    DialogTask dialog;
    QCOMPARE(undescribedControls(dialog), QStringList());
}

void TestDialogTask::timeLimitUnit_data()
{
    QTest::addColumn<QStringList>("map");
    QTest::addColumn<int>("unit");
    QTest::addColumn<bool>("unitOn");
    // Without a limit the unit box shows index 1, is disabled, tells in its tooltip to set a time
    // limit first, and map() writes no unit.
    QTest::newRow("no limit: the default unit, off") << QStringList{"Type=RunProgram", "Path=/bin/true"} << 1 << false;
    // Index 2 is read back as hours, enabled and written.
    QTest::newRow("a limit in hours") << QStringList{"Type=RunProgram", "Path=/bin/true", "TimeLimitValue=2",
                                                     "TimeLimitUnit=2"}
                                      << 2 << true;
    // The service reads a missing unit as seconds; so does the dialog.
    QTest::newRow("a limit without a unit")
        << QStringList{"Type=RunProgram", "Path=/bin/true", "TimeLimitValue=30"} << 0 << true;
}

void TestDialogTask::timeLimitUnit()
{
    QFETCH(QStringList, map);
    QFETCH(int, unit);
    QFETCH(bool, unitOn);
    DialogTask dialog;
    QVERIFY(dialog.setMap(loaded(map)));
    auto *unitBox = part<QComboBox>(dialog, "comboBoxTimeLimitUnit");
    // A limit of 30 loaded without a unit shows index 0, seconds, and map() then writes a unit it
    // did not load.
    QCOMPARE(unitBox->currentIndex(), unit);
    QCOMPARE(unitBox->isEnabled(), unitOn);
    QCOMPARE(unitBox->toolTip().contains(QStringLiteral("time limit first")), !unitOn);
    QCOMPARE(dialog.map().contains(QStringLiteral("TimeLimitUnit")), unitOn);
}

void TestDialogTask::programPathProblemShowsAtTheField()
{
    DialogTask dialog;
    // A new RunProgram task starts with an empty path, yet apply stays enabled until it is tried.
    choose(dialog, QStringLiteral("RunProgram"));
    const QLabel *message = part<QLabel>(dialog, "lineEditRunProgPathProblem");
    auto *apply = part<QPushButton>(dialog, "pushButtonSubmit");
    const QSignalSpy accepted(&dialog, &QDialog::accepted);
    QVERIFY(!message->isVisibleTo(&dialog));
    QVERIFY(apply->isEnabled());

    // The first click refuses: accepted stays at 0, the message appears under the field and apply
    // is disabled.
    apply->click();
    QCOMPARE(accepted.count(), 0);
    QVERIFY(message->isVisibleTo(&dialog));
    QCOMPARE(message->text(), QStringLiteral("Enter the program to run."));
    QVERIFY(!apply->isEnabled());

    auto *path = part<QLineEdit>(dialog, "lineEditRunProgPath");
    // Typing a path clears the message and the field's "problem" property, enables apply again,
    // and the next click accepts.
    QTest::keyClicks(path, QStringLiteral("/usr/bin/rsync"));
    QVERIFY(!message->isVisibleTo(&dialog));
    QVERIFY(!path->property("problem").toBool());
    apply->click();
    QCOMPARE(accepted.count(), 1);
}

void TestDialogTask::usedUpComesBackSwitchedOn_data()
{
    QTest::addColumn<QStringList>("map");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("usesLeft");
    QTest::addColumn<bool>("noted");
    // Three uses set, limited; the rows vary Enabled, NumUsesLeft and LastUse.
    const QStringList task{"Type=RunProgram", "Path=/bin/true", "NumUsesSet=3", "UnlimitedUse=false"};
    // Off, 0 uses left, a LastUse and a limited count mean the service used it up, so it comes
    // back enabled with 3 uses left and a "Used up" note.
    QTest::newRow("used up by the service")
        << task + QStringList{"Enabled=false", "NumUsesLeft=0", "LastUse=2026-12-01T22:00:00"} << true << "3" << true;
    // Off with uses left is the user's choice and stays off; NumUsesLeft is still written as the
    // set count, 3.
    QTest::newRow("switched off by the user with uses left")
        << task + QStringList{"Enabled=false", "NumUsesLeft=2", "LastUse=2026-12-01T22:00:00"} << false << "3" << false;
    // No LastUse, so it never ran and was not used up: it stays off.
    QTest::newRow("never run, off") << task + QStringList{"Enabled=false", "NumUsesLeft=0"} << false << "3" << false;
    // Unlimited tasks are never used up, so off stays off.
    QTest::newRow("unlimited and off") << QStringList{"Type=RunProgram",
                                                      "Path=/bin/true",
                                                      "NumUsesSet=3",
                                                      "UnlimitedUse=true",
                                                      "Enabled=false",
                                                      "NumUsesLeft=0",
                                                      "LastUse=2026-12-01T22:00:00"}
                                       << false << "3" << false;
}

void TestDialogTask::usedUpComesBackSwitchedOn()
{
    QFETCH(QStringList, map);
    QFETCH(bool, enabled);
    QFETCH(QString, usesLeft);
    QFETCH(bool, noted);
    DialogTask dialog;
    QVERIFY(dialog.setMap(loaded(map)));
    const QVariantMap applied = dialog.map();
    QCOMPARE(ItemFields::truth(applied, QStringLiteral("Enabled")), enabled);
    QCOMPARE(ItemFields::text(applied, QStringLiteral("NumUsesLeft")), usesLeft);
    // The note appears only when the dialog switched the task back on.
    QCOMPARE(dialog.notes().contains(QLatin1String("Used up")), noted);
}

QTEST_MAIN(TestDialogTask)
#include "TestDialogTask.moc"
