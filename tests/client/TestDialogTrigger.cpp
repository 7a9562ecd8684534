#include "DialogValues.h"

#include "dialogs/DialogTrigger.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

namespace {

template <typename T> T *part(const QDialog &dialog, const char *name)
{
    T *found = dialog.findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("the trigger dialog has no %s", name);
    return found;
}

const QStringList Common{"Enabled=true",    "NumUsesLeft=1",    "NumUsesSet=1",
                         "ReUseTimeUnit=1", "ReUseTimeValue=1", "UnlimitedUse=false"};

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
    void newTriggerOfEveryKind_data();
    void newTriggerOfEveryKind();
    void loadAndApplyKeepsWhatWasLoaded_data();
    void loadAndApplyKeepsWhatWasLoaded();
    void applyIsHeldBack_data();
    void applyIsHeldBack();
    void unknownKindIsNotShown();
    void everyControlIsNamedForScreenReaders();
};

void TestDialogTrigger::newTriggerOfEveryKind_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("Countdown") << "Countdown"
                               << QStringList{"Days=0", "Hours=0", "Minutes=0", "Seconds=0", "Type=Countdown"};
    QTest::newRow("CpuUsage") << "CpuUsage"
                              << QStringList{"ThresholdMark=25", "ThresholdSide=0", "TimeUnit=1", "TimeValue=1",
                                             "Type=CpuUsage"};
    QTest::newRow("NetUsage") << "NetUsage"
                              << QStringList{"ThresholdMark=25", "ThresholdSide=0", "TimeUnit=1", "TimeValue=1",
                                             "Type=NetUsage"};
    QTest::newRow("ProcessState") << "ProcessState"
                                  << QStringList{"Condition=0", "OneSuffice=false", "Process=", "Type=ProcessState"};
}

void TestDialogTrigger::newTriggerOfEveryKind()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, expected);
    DialogTrigger dialog;
    auto *mode = part<QComboBox>(dialog, "comboBoxMode");
    mode->setCurrentIndex(mode->findData(kind));
    QCOMPARE(dialog.currentKind(), kind);
    QCOMPARE(textsOf(dialog.map()), sorted(expected + Common));
}

void TestDialogTrigger::loadAndApplyKeepsWhatWasLoaded_data()
{
    QTest::addColumn<QStringList>("map");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("noted");

    const QStringList uses{"Enabled=true",    "NumUsesLeft=3",    "NumUsesSet=3",
                           "ReUseTimeUnit=0", "ReUseTimeValue=5", "UnlimitedUse=false"};
    QTest::newRow("countdown, unknown field survives")
        << QStringList{"Type=Countdown", "Minutes=5", "Seconds=0", "Days=0", "Hours=0", "Collapsed=yes"} + uses
        << QStringList{"Type=Countdown", "Minutes=5", "Seconds=0", "Days=0", "Hours=0", "Collapsed=yes"} + uses
        << false;
    QTest::newRow("countdown above 99 is kept and noted")
        << QStringList{"Type=Countdown", "Days=0", "Hours=150", "Minutes=0", "Seconds=0"} + uses
        << QStringList{"Type=Countdown", "Days=0", "Hours=150", "Minutes=0", "Seconds=0"} + uses << true;
    QTest::newRow("uses left start again at the number set")
        << QStringList{"Type=Countdown",  "Days=1",           "Hours=0",           "Minutes=0",
                       "Seconds=0",       "Enabled=true",     "NumUsesLeft=1",     "NumUsesSet=3",
                       "ReUseTimeUnit=0", "ReUseTimeValue=5", "UnlimitedUse=false"}
        << QStringList{"Type=Countdown", "Days=1", "Hours=0", "Minutes=0", "Seconds=0"} + uses << false;
    QTest::newRow("uses above 100 kept") << QStringList{"Type=Countdown",   "Days=1",           "Hours=0",
                                                        "Minutes=0",        "Seconds=0",        "Enabled=false",
                                                        "NumUsesLeft=250",  "NumUsesSet=250",   "ReUseTimeUnit=2",
                                                        "ReUseTimeValue=1", "UnlimitedUse=true"}
                                         << QStringList{"Type=Countdown",   "Days=1",           "Hours=0",
                                                        "Minutes=0",        "Seconds=0",        "Enabled=false",
                                                        "NumUsesLeft=250",  "NumUsesSet=250",   "ReUseTimeUnit=2",
                                                        "ReUseTimeValue=1", "UnlimitedUse=true"}
                                         << true;
    QTest::newRow("weekly Sat Sun, no Date")
        << QStringList{"Type=ScheduleTime", "Mode=0",          "Day6=true",      "Day7=1",
                       "Time=22:00:00",     "TriggerMissed=0", "Date=2020-01-01"} +
               uses
        << QStringList{"Type=ScheduleTime", "Mode=0",        "Day1=false",         "Day2=false",
                       "Day3=false",        "Day4=false",    "Day5=false",         "Day6=true",
                       "Day7=true",         "Time=22:00:00", "TriggerMissed=false"} +
               uses
        << false;
    QTest::newRow("one time in the past stays in the past")
        << QStringList{"Type=ScheduleTime",  "Mode=1",   "Date=2020-02-29", "Time=06:30:00",
                       "TriggerMissed=true", "Day1=true"} +
               uses
        << QStringList{"Type=ScheduleTime", "Mode=1", "Date=2020-02-29", "Time=06:30:00", "TriggerMissed=true"} + uses
        << true;
    QTest::newRow("threshold 0 is kept")
        << QStringList{"Type=MemUsage", "ThresholdMark=0", "ThresholdSide=1", "TimeValue=2", "TimeUnit=2"} + uses
        << QStringList{"Type=MemUsage", "ThresholdMark=0", "ThresholdSide=1", "TimeValue=2", "TimeUnit=2"} + uses
        << true;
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
    QCOMPARE(!dialog.notes().isEmpty(), noted);
}

void TestDialogTrigger::applyIsHeldBack_data()
{
    QTest::addColumn<QStringList>("map");
    QTest::addColumn<bool>("applies");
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
    QTest::newRow("weekly with a day") << QStringList{"Type=ScheduleTime", "Mode=0", "Day3=true"} << true;
}

void TestDialogTrigger::applyIsHeldBack()
{
    QFETCH(QStringList, map);
    QFETCH(bool, applies);
    DialogTrigger dialog;
    QVERIFY(dialog.setMap(loaded(map)));
    QCOMPARE(part<QPushButton>(dialog, "pushButtonSubmit")->isEnabled(), applies);
    QCOMPARE(dialog.problem().isEmpty(), applies);
    if (applies && map.size() == 1)
        QVERIFY(dialog.notes().contains(QStringLiteral("at once")));
}

void TestDialogTrigger::unknownKindIsNotShown()
{
    DialogTrigger dialog;
    QVERIFY(!dialog.setMap(loaded({"Type=countdown", "Minutes=5"})));
    QVERIFY(!dialog.setMap(loaded({"Minutes=5"})));
    QCOMPARE(dialog.currentKind(), QStringLiteral("Countdown"));
}

void TestDialogTrigger::everyControlIsNamedForScreenReaders()
{
    DialogTrigger dialog;
    for (const QWidget *widget : dialog.findChildren<QWidget *>()) {
        const bool control = qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QComboBox *>(widget) ||
                             qobject_cast<const QAbstractSpinBox *>(widget) || qobject_cast<const QLineEdit *>(widget);
        if (!control || widget->objectName().startsWith(QLatin1String("qt_")) || !widget->parent() ||
            widget->parent()->objectName().startsWith(QLatin1String("qt_")) ||
            qobject_cast<const QAbstractSpinBox *>(widget->parentWidget()))
            continue;
        QVERIFY2(!widget->accessibleName().isEmpty(), qPrintable(widget->objectName()));
        QVERIFY2(!widget->toolTip().isEmpty(), qPrintable(widget->objectName()));
    }
}

QTEST_MAIN(TestDialogTrigger)
#include "TestDialogTrigger.moc"
