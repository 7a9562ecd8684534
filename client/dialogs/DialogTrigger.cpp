#include "dialogs/DialogTrigger.h"

#include "app/ThemeIcon.h"
#include "dialogs/DialogParts.h"
#include "dialogs/LoadedValue.h"
#include "dialogs/UsePeriodBox.h"
#include "mainwindow/ItemFields.h"
#include "mainwindow/ItemSummary.h"
#include "mainwindow/TypeInfo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDial>
#include <QFormLayout>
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

const QStringList CountdownKeys{"Days", "Hours", "Minutes", "Seconds"};
const QStringList ScheduleKeys{"Mode", "Day1", "Day2", "Day3", "Day4",         "Day5",
                               "Day6", "Day7", "Date", "Time", "TriggerMissed"};
const QStringList UsageKeys{"ThresholdMark", "ThresholdSide", "TimeValue", "TimeUnit"};
const QStringList ProcessKeys{"Process", "Condition", "OneSuffice"};

} // namespace

DialogTrigger::DialogTrigger(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DialogTrigger"));
    setWindowTitle(tr("Trigger Settings"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(makeHeader());

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("stackedWidget"));
    m_pages->addWidget(makeCountdownPage());
    m_pages->addWidget(makeSchedulePage());
    m_pages->addWidget(makeUsagePage());
    m_pages->addWidget(makeProcessPage());
    layout->addWidget(m_pages, 1);

    m_usePeriod = new UsePeriodBox(100, QStringLiteral("Start"), this);
    layout->addWidget(m_usePeriod);
    layout->addWidget(makeRepeatRow());

    m_nextRuns = new QLabel(this);
    m_nextRuns->setObjectName(QStringLiteral("labelNextRuns"));
    m_nextRuns->setWordWrap(true);
    layout->addWidget(m_nextRuns);
    m_problem = DialogParts::problemLabel(this);
    layout->addWidget(m_problem);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_apply = new QPushButton(tr("Apply"), this);
    m_apply->setObjectName(QStringLiteral("pushButtonSubmit"));
    m_apply->setDefault(true);
    DialogParts::describe(m_apply, tr("Apply"));
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("pushButtonCancel"));
    DialogParts::describe(m_cancel, tr("Cancel"));
    buttons->addWidget(m_apply);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    connect(m_apply, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Every change may change what Apply allows and when the trigger fires next.
    const auto changed = [this] { updateState(); };
    for (QObject *child : findChildren<QWidget *>()) {
        if (auto *box = qobject_cast<QSpinBox *>(child))
            connect(box, &QSpinBox::valueChanged, this, changed);
        else if (auto *combo = qobject_cast<QComboBox *>(child))
            connect(combo, &QComboBox::currentIndexChanged, this, changed);
        else if (auto *button = qobject_cast<QPushButton *>(child); button && button->isCheckable())
            connect(button, &QPushButton::toggled, this, changed);
        else if (auto *check = qobject_cast<QCheckBox *>(child))
            connect(check, &QCheckBox::toggled, this, changed);
        else if (auto *edit = qobject_cast<QDateTimeEdit *>(child))
            connect(edit, &QDateTimeEdit::dateTimeChanged, this, changed);
        else if (auto *line = qobject_cast<QLineEdit *>(child))
            connect(line, &QLineEdit::textChanged, this, changed);
    }
    connect(m_timeTabs, &QTabWidget::currentChanged, this, changed);
    connect(m_usePeriod, &UsePeriodBox::changed, this, changed);
    connect(m_mode, &QComboBox::currentIndexChanged, this, &DialogTrigger::indexChanged);
    QMetaObject::connectSlotsByName(this);

    m_enabled->setChecked(true);
    indexChanged(0);
    resize(sizeHint().expandedTo(QSize(560, 0)));
}

QWidget *DialogTrigger::makeHeader()
{
    auto *box = new QWidget(this);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(DialogParts::header(tr("Trigger Settings"), QStringLiteral(":/img/triggers/datetime.svg"), box));
    auto *row = new QHBoxLayout;
    m_mode = new QComboBox(box);
    m_mode->setObjectName(QStringLiteral("comboBoxMode"));
    m_mode->setIconSize(QSize(24, 24));
    const TypeInfo types;
    for (const TypeEntry &entry : types.triggers())
        m_mode->addItem(TypeInfo::icon(entry.icon), entry.name, entry.key);
    DialogParts::describe(m_mode, tr("Kind of trigger"));
    m_enabled = new QCheckBox(tr("Enabled"), box);
    m_enabled->setObjectName(QStringLiteral("checkBoxEnabled"));
    DialogParts::describe(m_enabled, tr("Enabled"));
    row->addWidget(m_mode, 1);
    row->addWidget(m_enabled);
    layout->addLayout(row);
    return box;
}

QWidget *DialogTrigger::makeCountdownPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("Countdown"));
    auto *layout = new QGridLayout(page);
    const char *names[4] = {"Days", "Hours", "Minutes", "Seconds"};
    const char *spinNames[4] = {"spinBoxDay", "spinBoxHour", "spinBoxMin", "spinBoxSec"};
    const QString titles[4] = {tr("Days"), tr("Hours"), tr("Minutes"), tr("Seconds")};
    for (int i = 0; i < 4; ++i) {
        auto *dial = new QDial(page);
        dial->setObjectName(QStringLiteral("dialTime") + QLatin1String(names[i]));
        dial->setRange(0, 99);
        dial->setNotchesVisible(true);
        DialogParts::describe(dial, titles[i]);
        auto *box = new QSpinBox(page);
        box->setObjectName(QLatin1String(spinNames[i]));
        box->setRange(0, 99);
        DialogParts::describe(box, titles[i]);
        auto *label = new QLabel(titles[i], page);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(dial, 0, i);
        layout->addWidget(box, 1, i);
        layout->addWidget(label, 2, i);
        // A loaded value beyond the dial's range is kept by the spin box; the dial then
        // rests at its end without writing back.
        connect(dial, &QDial::valueChanged, box, [box](int value) {
            if (value != qMin(box->value(), 99))
                box->setValue(value);
        });
        connect(box, &QSpinBox::valueChanged, dial, [dial](int value) {
            const QSignalBlocker blocker(dial);
            dial->setValue(qMin(value, dial->maximum()));
        });
        m_dials[i] = dial;
        m_countdown[i] = box;
    }
    return page;
}

QWidget *DialogTrigger::makeSchedulePage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("ScheduleTime"));
    auto *layout = new QVBoxLayout(page);
    m_timeTabs = new QTabWidget(page);
    m_timeTabs->setObjectName(QStringLiteral("tabWidgetTime"));

    auto *weekly = new QWidget(m_timeTabs);
    auto *days = new QHBoxLayout(weekly);
    const char *dayNames[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    const QLocale locale;
    for (int i = 0; i < 7; ++i) {
        auto *button = new QPushButton(locale.dayName(i + 1, QLocale::ShortFormat), weekly);
        button->setObjectName(QStringLiteral("pushButton") + QLatin1String(dayNames[i]));
        button->setCheckable(true);
        DialogParts::describe(button, locale.dayName(i + 1, QLocale::LongFormat));
        days->addWidget(button);
        m_days[i] = button;
    }
    m_timeTabs->addTab(weekly, tr("Weekly"));

    auto *oneTime = new QWidget(m_timeTabs);
    auto *oneTimeLayout = new QFormLayout(oneTime);
    m_oneTimeDate = new QDateEdit(QDate::currentDate(), oneTime);
    m_oneTimeDate->setObjectName(QStringLiteral("dateEditOneTime"));
    m_oneTimeDate->setCalendarPopup(true);
    DialogParts::describe(m_oneTimeDate, tr("Date"));
    oneTimeLayout->addRow(tr("Date"), m_oneTimeDate);
    oneTimeLayout->addRow(new QLabel(tr("(\"Number of trigger events\" will be ignored)"), oneTime));
    m_timeTabs->addTab(oneTime, tr("One time"));
    m_timeTabs->setCurrentIndex(1);
    layout->addWidget(m_timeTabs);

    auto *timeGroup = new QGroupBox(tr("Set time"), page);
    auto *timeRow = new QHBoxLayout(timeGroup);
    m_setTime = new QTimeEdit(QTime(0, 0), timeGroup);
    m_setTime->setObjectName(QStringLiteral("timeEditSetTime"));
    m_setTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    DialogParts::describe(m_setTime, tr("Set time"));
    auto *now = new QToolButton(timeGroup);
    now->setObjectName(QStringLiteral("toolButtonSetCurrent"));
    now->setIcon(ThemeIcon::get(QStringLiteral("view-refresh"), QStringLiteral(":/img/refresh.svg")));
    DialogParts::describe(now, tr("Set the current time"));
    timeRow->addWidget(m_setTime, 1);
    timeRow->addWidget(now);
    layout->addWidget(timeGroup);
    m_triggerMissed = new QCheckBox(tr("Trigger if this time is missed"), page);
    m_triggerMissed->setObjectName(QStringLiteral("checkBoxTriggerMissed"));
    DialogParts::describe(m_triggerMissed, tr("Trigger if this time is missed"));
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

    m_usageDial = new QDial(page);
    m_usageDial->setObjectName(QStringLiteral("dialMemoryUsage"));
    m_usageDial->setRange(0, 99);
    m_usageDial->setValue(25);
    m_usageDial->setNotchesVisible(true);
    DialogParts::describe(m_usageDial, tr("Threshold"));
    m_threshold = new QSpinBox(page);
    m_threshold->setObjectName(QStringLiteral("spinBoxUsageThreshold"));
    m_threshold->setRange(1, 99);
    m_threshold->setValue(25);
    m_threshold->setSuffix(QStringLiteral(" %"));
    DialogParts::describe(m_threshold, tr("Threshold"));
    connect(m_usageDial, &QDial::valueChanged, m_threshold, [this](int value) {
        if (value != qBound(0, m_threshold->value(), 99))
            m_threshold->setValue(value);
    });
    connect(m_threshold, &QSpinBox::valueChanged, m_usageDial, [this](int value) {
        const QSignalBlocker blocker(m_usageDial);
        m_usageDial->setValue(qBound(0, value, 99));
    });
    layout->addWidget(m_usageDial, 1, 0, 3, 1);

    m_condition = new QComboBox(page);
    m_condition->setObjectName(QStringLiteral("comboBoxCondition"));
    m_condition->addItem(ThemeIcon::get(QStringLiteral("go-up"), QStringLiteral(":/img/arrow-up.svg")),
                         tr("Trigger if above"));
    m_condition->addItem(ThemeIcon::get(QStringLiteral("go-down"), QStringLiteral(":/img/arrow-down.svg")),
                         tr("Trigger if below"));
    DialogParts::describe(m_condition, tr("Condition"));
    layout->addWidget(m_condition, 1, 1);
    layout->addWidget(m_threshold, 1, 2);

    layout->addWidget(new QLabel(tr("Enable if change persists more than"), page), 2, 1, 1, 2);
    m_usageTimeValue = new QSpinBox(page);
    m_usageTimeValue->setObjectName(QStringLiteral("spinBoxUsageTimeValue"));
    m_usageTimeValue->setRange(1, 99);
    DialogParts::describe(m_usageTimeValue, tr("Enable if change persists more than"));
    m_usageTimeUnit = DialogParts::timeUnitBox(QStringLiteral("comboBoxUsageTimeUnit"), page);
    DialogParts::describe(m_usageTimeUnit, tr("Unit"));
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
    m_processCondition = new QComboBox(page);
    m_processCondition->setObjectName(QStringLiteral("comboBoxProcessState"));
    m_processCondition->addItem(tr("Running"));
    m_processCondition->addItem(tr("Not Running"));
    DialogParts::describe(m_processCondition, tr("Condition"));
    layout->addRow(tr("Condition"), m_processCondition);

    auto *row = new QHBoxLayout;
    m_processNames = new QLineEdit(page);
    m_processNames->setObjectName(QStringLiteral("lineEditProcessState"));
    m_processNames->setValidator(DialogParts::printableValidator(m_processNames));
    DialogParts::describe(m_processNames, tr("Process name(s)"));
    m_processPicker = DialogParts::processPicker(QStringLiteral("pushButtonPickProcess"), m_processNames, page);
    row->addWidget(m_processNames, 1);
    row->addWidget(m_processPicker);
    layout->addRow(tr("Process name(s)"), row);
    auto *hint = new QLabel(
        tr("(Use '/' separation for multiple processes)") + QLatin1Char(' ') + DialogParts::processNameHint(), page);
    hint->setWordWrap(true);
    layout->addRow(hint);
    m_oneSuffices = new QCheckBox(tr("Allow trigger when at least one process meet the condition"), page);
    m_oneSuffices->setObjectName(QStringLiteral("checkBoxProcessState"));
    DialogParts::describe(m_oneSuffices, m_oneSuffices->text());
    layout->addRow(m_oneSuffices);
    return page;
}

QWidget *DialogTrigger::makeRepeatRow()
{
    auto *group = new QGroupBox(tr("Delay between re-use"), this);
    auto *row = new QHBoxLayout(group);
    m_reUseValue = new QSpinBox(group);
    m_reUseValue->setObjectName(QStringLiteral("spinBoxRepeatValue"));
    m_reUseValue->setRange(1, 99);
    DialogParts::describe(m_reUseValue, tr("Delay between re-use"));
    m_reUseUnit = DialogParts::timeUnitBox(QStringLiteral("comboBoxRepeatUnit"), group);
    DialogParts::describe(m_reUseUnit, tr("Unit"));
    row->addWidget(m_reUseValue);
    row->addWidget(m_reUseUnit);
    row->addStretch(1);
    return group;
}

void DialogTrigger::setProcessNames(const QStringList &names)
{
    DialogParts::setPickerNames(m_processPicker, names);
}

QString DialogTrigger::currentKind() const
{
    return m_mode->currentData().toString();
}

void DialogTrigger::indexChanged(int)
{
    const TypeEntry entry = TypeInfo().triggerEntry(currentKind());
    // A one-time date already in the past stays as loaded; new dates start at today.
    m_oneTimeDate->setMinimumDate(qMin(QDate::currentDate(), m_oneTimeDate->date()));
    if (auto *page = m_pages->findChild<QWidget *>(entry.pageName(), Qt::FindDirectChildrenOnly))
        m_pages->setCurrentWidget(page);
    m_usageTitle->setText(m_mode->currentText());
    updateState();
}

void DialogTrigger::on_toolButtonSetCurrent_clicked()
{
    m_setTime->setTime(QTime::currentTime());
}

bool DialogTrigger::setMap(const QVariantMap &map)
{
    const int index = m_mode->findData(ItemFields::text(map, QStringLiteral("Type")), Qt::UserRole,
                                       Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        return false;
    m_loaded = map;
    m_loadNotes.clear();
    m_mode->setCurrentIndex(index);
    const QString kind = currentKind();
    const QString page = TypeInfo().triggerEntry(kind).pageName();
    if (kind == QLatin1String("Countdown")) {
        for (int i = 0; i < 4; ++i)
            LoadedValue::setSpinBox(m_countdown[i], ItemFields::integer(map, CountdownKeys[i]),
                                    m_countdown[i]->accessibleName(), m_loadNotes);
    } else if (kind == QLatin1String("ScheduleTime")) {
        const int mode = ItemFields::integer(map, QStringLiteral("Mode"));
        m_timeTabs->setCurrentIndex(mode == 0 ? 0 : 1);
        if (mode != 0) {
            const QDate date = ItemFields::date(map, QStringLiteral("Date"));
            if (date.isValid()) {
                LoadedValue::setDateEdit(m_oneTimeDate, date);
                if (date < QDate::currentDate())
                    m_loadNotes << tr("The date lies in the past: the trigger will not fire at it again. Choose a new "
                                      "date to use it once more.");
            }
        } else {
            for (int day = 0; day < 7; ++day)
                m_days[day]->setChecked(ItemFields::truth(map, ScheduleKeys[day + 1]));
        }
        m_setTime->setTime(ItemFields::time(map, QStringLiteral("Time")));
        m_triggerMissed->setChecked(ItemFields::truth(map, QStringLiteral("TriggerMissed")));
    } else if (page == QLatin1String("Usage")) {
        LoadedValue::setSpinBox(m_threshold, ItemFields::integer(map, QStringLiteral("ThresholdMark")), tr("Threshold"),
                                m_loadNotes);
        m_condition->setCurrentIndex(qBound(0, ItemFields::integer(map, QStringLiteral("ThresholdSide")), 1));
        LoadedValue::setSpinBox(m_usageTimeValue, ItemFields::integer(map, QStringLiteral("TimeValue")),
                                tr("Enable if change persists more than"), m_loadNotes);
        m_usageTimeUnit->setCurrentIndex(qBound(0, ItemFields::integer(map, QStringLiteral("TimeUnit")), 2));
    } else if (kind == QLatin1String("ProcessState")) {
        m_processNames->setText(ItemFields::text(map, QStringLiteral("Process")));
        m_processCondition->setCurrentIndex(qBound(0, ItemFields::integer(map, QStringLiteral("Condition")), 1));
        m_oneSuffices->setChecked(ItemFields::truth(map, QStringLiteral("OneSuffice")));
    }
    m_enabled->setChecked(ItemFields::truth(map, QStringLiteral("Enabled")));
    m_usePeriod->load(map, m_loadNotes);
    if (map.contains(QStringLiteral("ReUseTimeValue")))
        LoadedValue::setSpinBox(m_reUseValue, ItemFields::integer(map, QStringLiteral("ReUseTimeValue")),
                                tr("Delay between re-use"), m_loadNotes);
    m_reUseUnit->setCurrentIndex(qBound(0, ItemFields::integer(map, QStringLiteral("ReUseTimeUnit")), 2));
    updateState();
    return true;
}

QVariantMap DialogTrigger::map() const
{
    QVariantMap map = m_loaded;
    for (const QStringList *keys : {&CountdownKeys, &ScheduleKeys, &UsageKeys, &ProcessKeys}) {
        for (const QString &key : *keys)
            map.remove(key);
    }
    const QString kind = currentKind();
    map.insert(QStringLiteral("Type"), kind);
    if (kind.isEmpty())
        return map;
    map.insert(QStringLiteral("Enabled"), m_enabled->isChecked());
    const QString page = TypeInfo().triggerEntry(kind).pageName();
    if (kind == QLatin1String("Countdown")) {
        for (int i = 0; i < 4; ++i)
            map.insert(CountdownKeys[i], m_countdown[i]->value());
    } else if (kind == QLatin1String("ScheduleTime")) {
        const int mode = m_timeTabs->currentIndex();
        map.insert(QStringLiteral("Mode"), mode);
        if (mode == 0) {
            for (int day = 0; day < 7; ++day)
                map.insert(ScheduleKeys[day + 1], m_days[day]->isChecked());
        } else {
            map.insert(QStringLiteral("Date"), m_oneTimeDate->date());
        }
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
    m_usePeriod->write(map);
    map.insert(QStringLiteral("ReUseTimeValue"), m_reUseValue->value());
    map.insert(QStringLiteral("ReUseTimeUnit"), m_reUseUnit->currentIndex());
    return map;
}

QString DialogTrigger::problem() const
{
    const QString kind = currentKind();
    if (kind == QLatin1String("ScheduleTime") && m_timeTabs->currentIndex() == 0 &&
        std::none_of(std::begin(m_days), std::end(m_days), [](const QPushButton *day) { return day->isChecked(); }))
        return tr("Select at least one day of the week.");
    if (kind == QLatin1String("ProcessState") && m_processNames->text().trimmed().isEmpty())
        return tr("Enter at least one process name.");
    return m_usePeriod->problem();
}

QString DialogTrigger::notes() const
{
    QStringList notes = m_loadNotes;
    if (currentKind() == QLatin1String("Countdown") &&
        std::all_of(std::begin(m_countdown), std::end(m_countdown),
                    [](const QSpinBox *box) { return box->value() == 0; }))
        notes << tr(
            "A countdown of 0 fires at once and then after every delay between re-use, at most four times a second.");
    return notes.join(QLatin1Char('\n'));
}

void DialogTrigger::updateState()
{
    if (!m_apply)
        return;
    const QString problem = this->problem();
    m_apply->setEnabled(problem.isEmpty());
    const QString notes = this->notes();
    m_problem->setText(problem.isEmpty() ? notes : problem + (notes.isEmpty() ? QString() : QLatin1Char('\n') + notes));
    m_problem->setVisible(!m_problem->text().isEmpty());
    m_nextRuns->setText(ItemSummary::nextRunsText(map()));
    m_nextRuns->setVisible(!m_nextRuns->text().isEmpty());
}
