/*
 * Edits one trigger through the ItemDialog base, which stacks the four pages built here and shows
 * the one for the chosen kind. The base calls loadPage to fill that page from a stored map and
 * writePage to add its fields to the map Apply returns. A countdown is four dial and spin-box
 * pairs. A schedule is weekly or one-time, chosen by tab. The usage kinds share one threshold
 * page, and the process page takes '/'-separated names. Kind and tab changes reach modeChanged,
 * which tells the use-period box whether a use count applies, and after each edit refresh shows
 * the next runs worked out from the current map.
 */
#include "dialogs/DialogTrigger.h"

#include "desktop/ControlText.h"
#include "desktop/ThemeIcon.h"
#include "dialogs/DialogClock.h"
#include "dialogs/DialogParts.h"
#include "dialogs/FieldProblems.h"
#include "dialogs/LoadedValue.h"
#include "dialogs/NextRunsPreview.h"
#include "dialogs/UsePeriodBox.h"
#include "dialogs/UsesSpinBox.h"
#include "items/ItemFields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDial>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Order matters: index i names the value of m_countdown[i] in loadPage and writePage, so Days is 0
// and Seconds is 3.
const QStringList CountdownKeys{"Days", "Hours", "Minutes", "Seconds"};
// Position 0 is Mode and positions 1 to 7 are the weekday flags, read as ScheduleKeys[day + 1], so
// the Monday button, day 0, uses Day1.
const QStringList ScheduleKeys{"Mode", "Day1", "Day2", "Day3", "Day4",         "Day5",
                               "Day6", "Day7", "Date", "Time", "TriggerMissed"};
const QStringList UsageKeys{"ThresholdMark", "ThresholdSide", "TimeValue", "TimeUnit"};
const QStringList ProcessKeys{"Process", "Condition", "OneSuffice"};

// Settings handed to the ItemDialog constructor: at most 100 uses, a start time stored under
// "Start", and a pause between re-uses.
ItemDialog::Shape triggerShape()
{
    ItemDialog::Shape shape;
    shape.objectName = QStringLiteral("DialogTrigger");
    shape.title = DialogTrigger::tr("Trigger Settings");
    shape.picture = QStringLiteral(":/img/triggers/datetime.svg");
    shape.kinds = TypeInfo().triggers();
    shape.kindName = DialogTrigger::tr("Kind of trigger");
    shape.maximumUses = 100;
    shape.startKey = QStringLiteral("Start");
    shape.reUsePause = true;
    shape.help = DialogTrigger::tr(
        "A trigger says when its job runs.\n\n"
        "Countdown: after the time set, counted from when the job is loaded, and again after each run.\n"
        "Schedule time: at a time of day on the weekdays ticked (no day ticked: every day), or once at a date "
        "and time.\n"
        "CPU, memory, disk and network usage: while the use is above or below the mark.\n"
        "Process state: while the named programs are running, or are not running.\n\n"
        "Runs: how often the trigger may fire, every time or a number of times; after the last it is switched "
        "off. The pause is how long it waits after each run before it may fire again. Start and Expire limit "
        "the time in which it takes part.");
    return shape;
}

} // namespace

// The pages are added before finishSetup, which wires only the child controls that exist at that
// moment to the base's update.
DialogTrigger::DialogTrigger(QWidget *parent) : ItemDialog(triggerShape(), parent)
{
    addPage(makeCountdownPage());
    addPage(makeSchedulePage());
    addPage(makeUsagePage());
    addPage(makeProcessPage());

    m_nextRuns = new QLabel(this);
    m_nextRuns->setObjectName(QStringLiteral("labelNextRuns"));
    m_nextRuns->setWordWrap(true);
    m_nextRuns->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    ControlText::describe(m_nextRuns, tr("Next runs"));
    // Just above the notes, below what every trigger has.
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    // The cast relies on the base constructor having given the dialog a QVBoxLayout; the label
    // goes one slot after the use-period box.
    layout->insertWidget(layout->indexOf(usePeriod()) + 1, m_nextRuns);

    // Switching between Weekly and One time changes whether the use count applies, so modeChanged
    // runs on each tab change as well as on each kind change.
    connect(m_timeTabs, &QTabWidget::currentChanged, this, &DialogTrigger::modeChanged);
    // Links on_toolButtonSetCurrent_clicked to the tool button named toolButtonSetCurrent on the
    // schedule page; renaming either one drops the link without any error.
    QMetaObject::connectSlotsByName(this);
    // Must come last: it hooks every control built above to updateState, and only then lets
    // indexChanged run and show the first kind's page.
    finishSetup();
}

QWidget *DialogTrigger::makeCountdownPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("Countdown"));
    auto *layout = new QGridLayout(page);
    // Three parallel arrays indexed by grid column; the dial names become dialTimeDays,
    // dialTimeHours and so on.
    const char *names[4] = {"Days", "Hours", "Minutes", "Seconds"};
    const char *spinNames[4] = {"spinBoxDay", "spinBoxHour", "spinBoxMin", "spinBoxSec"};
    const QString titles[4] = {tr("Days"), tr("Hours"), tr("Minutes"), tr("Seconds")};
    for (int i = 0; i < 4; ++i) {
        auto *dial = new QDial(page);
        dial->setObjectName(QStringLiteral("dialTime") + QLatin1String(names[i]));
        dial->setRange(0, 99);
        dial->setNotchesVisible(true);
        ControlText::describe(dial, titles[i]);
        auto *box = new QSpinBox(page);
        box->setObjectName(QLatin1String(spinNames[i]));
        box->setRange(0, 99);
        ControlText::describe(box, titles[i]);
        auto *label = new QLabel(titles[i], page);
        label->setAlignment(Qt::AlignCenter);
        label->setBuddy(box);
        layout->addWidget(dial, 0, i);
        layout->addWidget(box, 1, i);
        layout->addWidget(label, 2, i);
        // A loaded value beyond the dial's range is kept by the spin box; the dial then
        // rests at its end without writing back.
        connect(dial, &QDial::valueChanged, box, [box](int value) {
            // Comparing with the box value capped at 99 stops an echo: when the box holds 42 the
            // dial is at 42, and its valueChanged(42) leaves the box alone.
            if (value != qMin(box->value(), 99))
                box->setValue(value);
        });
        connect(box, &QSpinBox::valueChanged, dial, [dial](int value) {
            // Blocked so that moving the dial from the box does not run the dial's own handler
            // back into the box.
            const QSignalBlocker blocker(dial);
            dial->setValue(qMin(value, dial->maximum()));
        });
        m_dials[i] = dial;
        m_countdown[i] = box;
    }
    // A countdown of 0 would fire at once; an hour is a period someone may mean.
    m_countdown[1]->setValue(1);
    return page;
}

QWidget *DialogTrigger::makeSchedulePage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("ScheduleTime"));
    auto *layout = new QVBoxLayout(page);
    // Tab 0 is Weekly and tab 1 is One time; isOneTime and the stored Mode both depend on these
    // indices.
    m_timeTabs = new QTabWidget(page);
    m_timeTabs->setObjectName(QStringLiteral("tabWidgetTime"));
    ControlText::describe(m_timeTabs, tr("Weekly or one time"));

    auto *weekly = new QWidget(m_timeTabs);
    auto *weeklyLayout = new QVBoxLayout(weekly);
    m_dayBox = new QFrame(weekly);
    m_dayBox->setObjectName(QStringLiteral("frameDays"));
    auto *days = new QHBoxLayout(m_dayBox);
    days->setContentsMargins(2, 2, 2, 2);
    const char *dayNames[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    const QLocale locale;
    for (int i = 0; i < 7; ++i) {
        // QLocale numbers days from 1 for Monday to 7 for Sunday, so i + 1 lays the buttons out
        // Monday to Sunday in the user's language, matching dayNames and Day1 to Day7.
        auto *button = new QPushButton(locale.dayName(i + 1, QLocale::ShortFormat), m_dayBox);
        button->setObjectName(QStringLiteral("pushButton") + QLatin1String(dayNames[i]));
        button->setCheckable(true);
        ControlText::describe(button, locale.dayName(i + 1, QLocale::LongFormat));
        days->addWidget(button);
        m_days[i] = button;
        // Toggling any day makes the day row's problem visible from then on, before Apply is
        // tried.
        connect(button, &QPushButton::toggled, problems(), [this] { problems()->reveal(m_dayBox); });
    }
    weeklyLayout->addWidget(m_dayBox);
    // The check reports only while the kind is ScheduleTime and the Weekly tab is open, so an
    // empty day row on the One time tab or under another kind holds nothing back.
    weeklyLayout->addWidget(problems()->add(
        m_dayBox,
        [this] {
            const bool weekly = currentKind() == QLatin1String("ScheduleTime") && !isOneTime();
            const bool anyDay = std::any_of(std::begin(m_days), std::end(m_days),
                                            [](const QPushButton *day) { return day->isChecked(); });
            return weekly && !anyDay ? tr("Select at least one day of the week.") : QString();
        },
        weekly));
    weeklyLayout->addStretch(1);
    m_timeTabs->addTab(weekly, tr("Weekly"));

    // A new schedule starts at the next full hour, for both its one-time date and its time of day.
    const QDateTime nextHour = DialogClock::nextFullHour();
    auto *oneTime = new QWidget(m_timeTabs);
    auto *oneTimeLayout = new QFormLayout(oneTime);
    m_oneTimeDate = new QDateEdit(nextHour.date(), oneTime);
    m_oneTimeDate->setObjectName(QStringLiteral("dateEditOneTime"));
    m_oneTimeDate->setCalendarPopup(true);
    ControlText::describe(m_oneTimeDate, tr("Date"));
    oneTimeLayout->addRow(tr("Date"), m_oneTimeDate);
    auto *once = new QLabel(tr("Runs once: the number of uses and the delay between re-use do not apply."), oneTime);
    once->setWordWrap(true);
    oneTimeLayout->addRow(once);
    m_timeTabs->addTab(oneTime, tr("One time"));
    // New schedules open on One time, for which defaultUses offers a single use.
    m_timeTabs->setCurrentIndex(1);
    layout->addWidget(m_timeTabs);

    auto *timeGroup = new QGroupBox(tr("Set time"), page);
    auto *timeRow = new QHBoxLayout(timeGroup);
    m_setTime = new QTimeEdit(nextHour.time(), timeGroup);
    m_setTime->setObjectName(QStringLiteral("timeEditSetTime"));
    m_setTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    ControlText::describe(m_setTime, tr("Set time"));
    // The refresh button; its object name is what connectSlotsByName matches.
    auto *now = new QToolButton(timeGroup);
    now->setObjectName(QStringLiteral("toolButtonSetCurrent"));
    now->setIcon(ThemeIcon::get(QStringLiteral("view-refresh"), QStringLiteral(":/img/refresh.svg")));
    ControlText::describe(now, tr("Set the current time"));
    timeRow->addWidget(m_setTime, 1);
    timeRow->addWidget(now);
    layout->addWidget(timeGroup);
    m_triggerMissed = new QCheckBox(tr("Trigger if this time is missed"), page);
    m_triggerMissed->setObjectName(QStringLiteral("checkBoxTriggerMissed"));
    ControlText::describe(m_triggerMissed, tr("Trigger if this time is missed"));
    layout->addWidget(m_triggerMissed);
    layout->addStretch(1);
    return page;
}

QWidget *DialogTrigger::makeUsagePage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("Usage"));
    auto *layout = new QGridLayout(page);
    m_usageTitle = new QLabel(page);
    m_usageTitle->setObjectName(QStringLiteral("labelUsageKind"));
    m_usageTitle->setStyleSheet(QStringLiteral("font:bold 14pt"));
    layout->addWidget(m_usageTitle, 0, 0, 1, 3);

    // One dial and threshold pair serves every kind that shows this page; kindChanged puts the
    // kind's name in the title above it.
    m_usageDial = new QDial(page);
    m_usageDial->setObjectName(QStringLiteral("dialMemoryUsage"));
    m_usageDial->setRange(0, 99);
    m_usageDial->setValue(25);
    m_usageDial->setNotchesVisible(true);
    ControlText::describe(m_usageDial, tr("Threshold"));
    m_threshold = new QSpinBox(page);
    m_threshold->setObjectName(QStringLiteral("spinBoxUsageThreshold"));
    // The box starts at 1 while the dial can reach 0. Turning the dial to 0 sets the box, which
    // clamps the value to 1 and sends 1 back, so the dial settles on 1.
    m_threshold->setRange(1, 99);
    m_threshold->setValue(25);
    m_threshold->setSuffix(QStringLiteral(" %"));
    ControlText::describe(m_threshold, tr("Threshold"));
    connect(m_usageDial, &QDial::valueChanged, m_threshold, [this](int value) {
        // The box's range lies inside 0 to 99, so qBound leaves its value as it is; the test only
        // skips the write when dial and box already agree.
        if (value != qBound(0, m_threshold->value(), 99))
            m_threshold->setValue(value);
    });
    connect(m_threshold, &QSpinBox::valueChanged, m_usageDial, [this](int value) {
        // Blocked so that this update does not re-enter the dial handler above.
        const QSignalBlocker blocker(m_usageDial);
        m_usageDial->setValue(qBound(0, value, 99));
    });
    layout->addWidget(m_usageDial, 1, 0, 3, 1);

    m_condition = new QComboBox(page);
    m_condition->setObjectName(QStringLiteral("comboBoxCondition"));
    // Index 0 means above and index 1 below; this index is stored as ThresholdSide.
    m_condition->addItem(ThemeIcon::get(QStringLiteral("go-up"), QStringLiteral(":/img/arrow-up.svg")),
                         tr("Trigger if above"));
    m_condition->addItem(ThemeIcon::get(QStringLiteral("go-down"), QStringLiteral(":/img/arrow-down.svg")),
                         tr("Trigger if below"));
    ControlText::describe(m_condition, tr("Condition"));
    layout->addWidget(m_condition, 1, 1);
    layout->addWidget(m_threshold, 1, 2);

    layout->addWidget(new QLabel(tr("Enable if change persists more than"), page), 2, 1, 1, 2);
    m_usageTimeValue = new QSpinBox(page);
    m_usageTimeValue->setObjectName(QStringLiteral("spinBoxUsageTimeValue"));
    m_usageTimeValue->setRange(1, 99);
    ControlText::describe(m_usageTimeValue, tr("Enable if change persists more than"));
    // Its index is stored as TimeUnit, and loadPage accepts indices 0 to 2.
    m_usageTimeUnit = DialogParts::timeUnitBox(QStringLiteral("comboBoxUsageTimeUnit"), page);
    ControlText::describe(m_usageTimeUnit, tr("Unit"));
    layout->addWidget(m_usageTimeValue, 3, 1);
    layout->addWidget(m_usageTimeUnit, 3, 2);
    layout->setRowStretch(4, 1);
    return page;
}

QWidget *DialogTrigger::makeProcessPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("ProcessState"));
    auto *layout = new QFormLayout(page);
    // Index 0 is Running and index 1 is Not Running, stored as Condition.
    m_processCondition = new QComboBox(page);
    m_processCondition->setObjectName(QStringLiteral("comboBoxProcessState"));
    m_processCondition->addItem(tr("Running"));
    m_processCondition->addItem(tr("Not Running"));
    ControlText::describe(m_processCondition, tr("Condition"));
    layout->addRow(tr("Condition"), m_processCondition);

    auto *row = new QHBoxLayout;
    m_processNames = new QLineEdit(page);
    m_processNames->setObjectName(QStringLiteral("lineEditProcessState"));
    m_processNames->setValidator(DialogParts::printableValidator(m_processNames));
    ControlText::describe(m_processNames, tr("Process name(s)"));
    m_processPicker = DialogParts::processPicker(QStringLiteral("pushButtonPickProcess"), m_processNames, page);
    row->addWidget(m_processNames, 1);
    row->addWidget(m_processPicker);
    layout->addRow(tr("Process name(s)"), row);
    // The check applies only to the ProcessState kind, and it treats a field of nothing but blanks
    // as empty.
    layout->addRow(QString(), problems()->add(
                                  m_processNames,
                                  [this] {
                                      return currentKind() == QLatin1String("ProcessState") &&
                                                     m_processNames->text().trimmed().isEmpty()
                                                 ? tr("Enter at least one process name.")
                                                 : QString();
                                  },
                                  page));
    // Typing reveals the problem at once, so clearing the field marks it without waiting for
    // Apply.
    connect(m_processNames, &QLineEdit::textChanged, problems(), [this] { problems()->reveal(m_processNames); });
    auto *hint = new QLabel(
        tr("(Use '/' separation for multiple processes)") + QLatin1Char(' ') + DialogParts::processNameHint(), page);
    hint->setWordWrap(true);
    layout->addRow(hint);
    m_oneSuffices = new QCheckBox(tr("Allow trigger when at least one process meet the condition"), page);
    m_oneSuffices->setObjectName(QStringLiteral("checkBoxProcessState"));
    ControlText::describe(m_oneSuffices, m_oneSuffices->text());
    layout->addRow(m_oneSuffices);
    return page;
}

void DialogTrigger::setProcessNames(const QStringList &names)
{
    // Forwards the names to the picker button built on the process page.
    DialogParts::setPickerNames(m_processPicker, names);
}

bool DialogTrigger::isOneTime() const
{
    // Follows the open tab, not a stored value, so it answers for every kind; callers pair it with
    // a ScheduleTime test.
    return m_timeTabs->currentIndex() == 1;
}

int DialogTrigger::defaultUses() const
{
    // A one-time schedule suggests one use and every other case unlimited uses. The base applies
    // this default only to a new trigger, so a loaded count is kept.
    return currentKind() == QLatin1String("ScheduleTime") && isOneTime() ? 1 : int(UsesSpinBox::Unlimited);
}

void DialogTrigger::kindChanged(const QString &kind)
{
    // A countdown starts over when its pause has ended: "every hour" means every hour only
    // without one. Triggers that watch a condition keep a minute, so that a lasting
    // condition does not fire them at every check.
    if (isNew())
        usePeriod()->setDefaultPause(kind == QLatin1String("Countdown") ? 0 : 1);
    // A one-time date already in the past stays as loaded; new dates start at today.
    m_oneTimeDate->setMinimumDate(qMin(DialogClock::now().date(), m_oneTimeDate->date()));
    // The usage kinds share one page, so the title takes the kind's name from the kind box.
    m_usageTitle->setText(kindBox()->currentText());
    // Runs after every kind change, because whether uses apply depends on both the kind and the
    // open tab.
    modeChanged();
}

void DialogTrigger::modeChanged()
{
    const bool once = currentKind() == QLatin1String("ScheduleTime") && isOneTime();
    // Only a one-time schedule switches uses off, and the reason is shown to the user; returning
    // to Weekly or picking another kind switches them on again.
    usePeriod()->setUsesApply(!once, tr("A one-time schedule runs once."));
    // Offers the default again for a new trigger: flipping to One time sets 1 use, and flipping
    // back to Weekly sets unlimited.
    applyDefaultUses();
}

void DialogTrigger::on_toolButtonSetCurrent_clicked()
{
    // Changes only the time of day; the date and the open tab stay as they are.
    m_setTime->setTime(DialogClock::now().time());
}

QStringList DialogTrigger::pageKeys() const
{
    // Every key any page writes. map() strips all of them from the loaded map before the current
    // page writes its own, so a trigger changed from Countdown to ProcessState keeps no Days or
    // Hours.
    return CountdownKeys + ScheduleKeys + UsageKeys + ProcessKeys;
}

void DialogTrigger::loadPage(const QString &kind, const QString &page, const QVariantMap &map, QStringList &notes)
{
    // Each stored countdown value reaches its box through LoadedValue, which is given the notes
    // list and the box's accessible name.
    if (kind == QLatin1String("Countdown")) {
        for (int i = 0; i < 4; ++i)
            LoadedValue::setSpinBox(m_countdown[i], ItemFields::integer(map, CountdownKeys[i]),
                                    m_countdown[i]->accessibleName(), notes);
    } else if (kind == QLatin1String("ScheduleTime")) {
        const int mode = ItemFields::integer(map, QStringLiteral("Mode"));
        // Any non-zero Mode is read as one-time; changing the tab here also runs modeChanged.
        m_timeTabs->setCurrentIndex(mode == 0 ? 0 : 1);
        if (mode != 0) {
            const QDate date = ItemFields::date(map, QStringLiteral("Date"));
            // A missing or invalid date leaves the next-full-hour default in place.
            if (date.isValid()) {
                LoadedValue::setDateEdit(m_oneTimeDate, date);
                // This only adds a note: the past date is still loaded into the editor.
                if (date < DialogClock::now().date())
                    notes << tr("The date lies in the past: the trigger will not fire at it again. Choose a new "
                                "date to use it once more.");
            }
        } else {
            // In weekly mode each button takes its flag, Day1 for Monday through Day7 for Sunday.
            for (int day = 0; day < 7; ++day)
                m_days[day]->setChecked(ItemFields::truth(map, ScheduleKeys[day + 1]));
        }
        // The time of day is read in both modes.
        m_setTime->setTime(ItemFields::time(map, QStringLiteral("Time")));
        m_triggerMissed->setChecked(ItemFields::truth(map, QStringLiteral("TriggerMissed")));
    } else if (page == QLatin1String("Usage")) {
        LoadedValue::setSpinBox(m_threshold, ItemFields::integer(map, QStringLiteral("ThresholdMark")), tr("Threshold"),
                                notes);
        // Out-of-range sides are clamped: a stored 5 selects index 1 (below), and a negative value
        // selects index 0 (above).
        m_condition->setCurrentIndex(qBound(0, ItemFields::integer(map, QStringLiteral("ThresholdSide")), 1));
        LoadedValue::setSpinBox(m_usageTimeValue, ItemFields::integer(map, QStringLiteral("TimeValue")),
                                tr("Enable if change persists more than"), notes);
        // Clamped to the unit box's first three indices.
        m_usageTimeUnit->setCurrentIndex(qBound(0, ItemFields::integer(map, QStringLiteral("TimeUnit")), 2));
    } else if (kind == QLatin1String("ProcessState")) {
        m_processNames->setText(ItemFields::text(map, QStringLiteral("Process")));
        m_processCondition->setCurrentIndex(qBound(0, ItemFields::integer(map, QStringLiteral("Condition")), 1));
        m_oneSuffices->setChecked(ItemFields::truth(map, QStringLiteral("OneSuffice")));
    }
}

void DialogTrigger::writePage(const QString &kind, const QString &page, QVariantMap &map) const
{
    if (kind == QLatin1String("Countdown")) {
        for (int i = 0; i < 4; ++i)
            map.insert(CountdownKeys[i], m_countdown[i]->value());
    } else if (kind == QLatin1String("ScheduleTime")) {
        // The tab index becomes Mode: 0 for weekly, 1 for one time.
        const int mode = m_timeTabs->currentIndex();
        map.insert(QStringLiteral("Mode"), mode);
        // Only the chosen mode's fields are written. Because the page keys were stripped first,
        // the other mode's keys leave the map.
        if (mode == 0) {
            for (int day = 0; day < 7; ++day)
                map.insert(ScheduleKeys[day + 1], m_days[day]->isChecked());
        } else {
            map.insert(QStringLiteral("Date"), m_oneTimeDate->date());
        }
        // The time and the missed-time flag belong to both modes.
        map.insert(QStringLiteral("Time"), m_setTime->time());
        map.insert(QStringLiteral("TriggerMissed"), m_triggerMissed->isChecked());
    } else if (page == QLatin1String("Usage")) {
        map.insert(QStringLiteral("ThresholdMark"), m_threshold->value());
        map.insert(QStringLiteral("ThresholdSide"), m_condition->currentIndex());
        map.insert(QStringLiteral("TimeValue"), m_usageTimeValue->value());
        map.insert(QStringLiteral("TimeUnit"), m_usageTimeUnit->currentIndex());
    } else if (kind == QLatin1String("ProcessState")) {
        map.insert(QStringLiteral("Process"), m_processNames->text());
        map.insert(QStringLiteral("Condition"), m_processCondition->currentIndex());
        map.insert(QStringLiteral("OneSuffice"), m_oneSuffices->isChecked());
    }
}

QStringList DialogTrigger::pageNotes() const
{
    // Only a countdown of all zeros draws the note; 0 days, 0 hours, 0 minutes and 1 second does
    // not.
    if (currentKind() == QLatin1String("Countdown") &&
        std::all_of(std::begin(m_countdown), std::end(m_countdown),
                    [](const QSpinBox *box) { return box->value() == 0; }))
        return {tr("A countdown of 0 fires at once and then after every delay between re-use, at most four times "
                   "a second.")};
    return {};
}

void DialogTrigger::refresh()
{
    // Built from the map Apply would return and the first problem, so the preview follows every
    // edit; refresh runs at the end of each updateState.
    m_nextRuns->setText(NextRunsPreview::text(map(), problem(), DialogClock::now()));
    // Hidden when NextRunsPreview returns nothing, as happens when it has no runs to show.
    m_nextRuns->setVisible(!m_nextRuns->text().isEmpty());
    m_nextRuns->setAccessibleDescription(m_nextRuns->text());
}
