/*
 * Builds the part of a trigger or task editor that holds the number of uses, the optional pause
 * between re-use and the optional Start and Expire period, and moves it between the widgets and a
 * value map. The constructor lays out a grid with uses and pause on top, the two checkable period
 * groups below and a message row under both. load fills the widgets and write puts them back.
 * m_settingDefault marks value changes made by the code so they do not count as the user's choice,
 * which setDefaultUses and setDefaultPause respect. updateDependents enables the pause only while
 * it can matter, and addChecks links problem() to FieldProblems.
 */
#include "dialogs/UsePeriodBox.h"

#include "desktop/ControlText.h"
#include "dialogs/DialogClock.h"
#include "dialogs/DialogParts.h"
#include "dialogs/FieldProblems.h"
#include "dialogs/LoadedValue.h"
#include "dialogs/UsesSpinBox.h"
#include "items/ItemFields.h"

#include "common/ValueEncoding.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

UsePeriodBox::UsePeriodBox(int maximumUses, const QString &startKey, bool reUsePause, QWidget *parent)
    : QWidget(parent), m_startKey(startKey), m_hasReUsePause(reUsePause)
{
    // Zero margins let the box sit inside its parent's layout without adding a border of its own.
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *usesGroup = new QGroupBox(tr("Number of uses"), this);
    usesGroup->setObjectName(QStringLiteral("groupBoxRepeat"));
    auto *usesLayout = new QHBoxLayout(usesGroup);
    m_uses = new UsesSpinBox(maximumUses, usesGroup);
    m_uses->setObjectName(QStringLiteral("spinBoxRepeatCount"));
    ControlText::describe(m_uses, tr("Number of uses: every time, or how many times"));
    usesLayout->addWidget(m_uses, 1);
    layout->addWidget(usesGroup, 0, 0);

    // Without a pause the two pause widgets stay null, so every later method checks
    // m_hasReUsePause before touching them.
    if (m_hasReUsePause) {
        auto *pauseGroup = new QGroupBox(tr("Delay between re-use"), this);
        pauseGroup->setObjectName(QStringLiteral("groupBoxReUse"));
        auto *row = new QHBoxLayout(pauseGroup);
        m_reUseValue = new QSpinBox(pauseGroup);
        m_reUseValue->setObjectName(QStringLiteral("spinBoxRepeatValue"));
        // With 0 to 99 and special text, 0 reads "No pause"; the initial 1 is a one-unit pause.
        m_reUseValue->setRange(0, 99);
        m_reUseValue->setValue(1);
        m_reUseValue->setSpecialValueText(tr("No pause"));
        ControlText::describe(m_reUseValue, tr("Delay between re-use"));
        m_reUseUnit = DialogParts::timeUnitBox(QStringLiteral("comboBoxRepeatUnit"), pauseGroup);
        ControlText::describe(m_reUseUnit, tr("Unit of the delay between re-use"));
        row->addWidget(m_reUseValue);
        row->addWidget(m_reUseUnit);
        row->addStretch(1);
        layout->addWidget(pauseGroup, 0, 1);
        connect(m_reUseValue, &QSpinBox::valueChanged, this, &UsePeriodBox::changed);
        connect(m_reUseUnit, &QComboBox::currentIndexChanged, this, &UsePeriodBox::changed);
        // Only edits the user makes mark the pause as chosen; values set by setDefaultPause or
        // load run with m_settingDefault raised.
        const auto chosen = [this] {
            if (!m_settingDefault)
                m_pauseChosen = true;
        };
        connect(m_reUseValue, &QSpinBox::valueChanged, this, chosen);
        connect(m_reUseUnit, &QComboBox::currentIndexChanged, this, chosen);
    }

    // Both groups start unchecked, so start() and expire() stay invalid until the user or load
    // checks them.
    m_startGroup = makePeriodGroup(QStringLiteral("Start"), tr("Start"), m_startTime, m_startDate);
    m_expireGroup = makePeriodGroup(QStringLiteral("Expire"), tr("Expire"), m_expireTime, m_expireDate);
    layout->addWidget(m_startGroup, 1, 0);
    layout->addWidget(m_expireGroup, 1, 1);
    m_messageHolder = new QWidget(this);
    auto *messageLayout = new QVBoxLayout(m_messageHolder);
    messageLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_messageHolder, 2, 0, 1, 2);

    // Each count change keeps the last finite number for write, so choosing 5 and then "every
    // time" still writes NumUsesSet 5 with UnlimitedUse true; it also refreshes whether the pause
    // applies.
    connect(m_uses, &QSpinBox::valueChanged, this, [this](int value) {
        if (!m_settingDefault)
            m_usesChosen = true;
        if (value != UsesSpinBox::Unlimited)
            m_countWhileUnlimited = value;
        updateDependents();
        emit changed();
    });
    // Sets the enabled states for the first value, since no change signal has fired yet.
    updateDependents();
}

QGroupBox *UsePeriodBox::makePeriodGroup(const QString &name, const QString &title, QTimeEdit *&time, QDateEdit *&date)
{
    auto *group = new QGroupBox(title, this);
    group->setObjectName(QStringLiteral("groupBox") + name);
    group->setCheckable(true);
    group->setChecked(false);
    ControlText::describe(group, title);
    auto *layout = new QHBoxLayout(group);
    // Both edits start at the current time from DialogClock, so a group checked for the first time
    // shows now.
    const QDateTime now = DialogClock::now();
    time = new QTimeEdit(now.time(), group);
    time->setObjectName(QStringLiteral("timeEdit") + name);
    time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    ControlText::describe(time, tr("%1 time").arg(title));
    date = new QDateEdit(now.date(), group);
    date->setObjectName(QStringLiteral("dateEdit") + name);
    date->setCalendarPopup(true);
    ControlText::describe(date, tr("%1 date").arg(title));
    layout->addWidget(time);
    layout->addWidget(date);
    connect(group, &QGroupBox::toggled, this, &UsePeriodBox::changed);
    connect(time, &QTimeEdit::timeChanged, this, &UsePeriodBox::changed);
    connect(date, &QDateEdit::dateChanged, this, &UsePeriodBox::changed);
    return group;
}

QStringList UsePeriodBox::keys() const
{
    QStringList keys{QStringLiteral("NumUsesSet"), QStringLiteral("NumUsesLeft"), QStringLiteral("UnlimitedUse"),
                     m_startKey, QStringLiteral("Expire")};
    if (m_hasReUsePause)
        keys << QStringLiteral("ReUseTimeValue") << QStringLiteral("ReUseTimeUnit");
    return keys;
}

void UsePeriodBox::load(const QVariantMap &map, QStringList &notes)
{
    const QString usesName = tr("Number of uses");
    // A map without NumUsesSet loads as a single use.
    int count = map.contains(QStringLiteral("NumUsesSet")) ? ItemFields::integer(map, QStringLiteral("NumUsesSet")) : 1;
    if (count < 1) {
        // 0 stands for "every time" in the box; a stored 0 would never run and is shown as 1.
        notes << tr("%1 was loaded as %2 and is shown as 1.").arg(usesName).arg(count);
        count = 1;
    } else if (count > m_uses->maximum()) {
        notes << QCoreApplication::translate("LoadedValue", "%1 was loaded as %2, outside %3 to %4.")
                     .arg(usesName)
                     .arg(count)
                     .arg(1)
                     .arg(m_uses->maximum());
        m_uses->setMaximum(count);
    }
    const bool unlimited = ItemFields::truth(map, QStringLiteral("UnlimitedUse"));
    // The value is set under m_settingDefault, and both chosen flags are then raised directly, so
    // a later setDefaultUses or setDefaultPause cannot replace loaded values.
    m_settingDefault = true;
    m_uses->setValue(unlimited ? int(UsesSpinBox::Unlimited) : count);
    m_settingDefault = false;
    // With UnlimitedUse true the handler does not record the number, so it is kept here:
    // NumUsesSet 3 with UnlimitedUse true shows "every time" and writes 3 back.
    m_countWhileUnlimited = count;
    m_usesChosen = true;
    m_pauseChosen = true;

    if (m_hasReUsePause) {
        if (map.contains(QStringLiteral("ReUseTimeValue")))
            LoadedValue::setSpinBox(m_reUseValue, ItemFields::integer(map, QStringLiteral("ReUseTimeValue")),
                                    tr("Delay between re-use"), notes);
        // Without a stored pause the unit stays at its default; with one, a missing unit means
        // seconds, as the service reads it.
        if (map.contains(QStringLiteral("ReUseTimeValue")) || map.contains(QStringLiteral("ReUseTimeUnit")))
            m_reUseUnit->setCurrentIndex(qBound(0, ItemFields::integer(map, QStringLiteral("ReUseTimeUnit")), 2));
    }

    // A missing or invalid date leaves the group unchecked and its edits at the times they already
    // held.
    const auto loadPeriod = [&map](const QString &key, QGroupBox *group, QTimeEdit *time, QDateEdit *date) {
        const QDateTime value = ItemFields::dateTime(map, key);
        group->setChecked(value.isValid());
        if (value.isValid()) {
            time->setTime(value.time());
            date->setDate(value.date());
        }
    };
    loadPeriod(m_startKey, m_startGroup, m_startTime, m_startDate);
    loadPeriod(QStringLiteral("Expire"), m_expireGroup, m_expireTime, m_expireDate);
    // Refreshes the enabled states once all loaded values are in place.
    updateDependents();
}

void UsePeriodBox::write(QVariantMap &map) const
{
    // NumUsesLeft is written equal to NumUsesSet, so the remaining uses start over on each write.
    const int count = m_uses->isUnlimited() ? m_countWhileUnlimited : m_uses->value();
    map.insert(QStringLiteral("NumUsesSet"), count);
    map.insert(QStringLiteral("NumUsesLeft"), count);
    map.insert(QStringLiteral("UnlimitedUse"), m_uses->isUnlimited());
    if (m_hasReUsePause) {
        map.insert(QStringLiteral("ReUseTimeValue"), m_reUseValue->value());
        map.insert(QStringLiteral("ReUseTimeUnit"), m_reUseUnit->currentIndex());
    }
    // An unchecked group removes its key so that an earlier value in map is not left behind.
    if (const QDateTime value = start(); value.isValid())
        map.insert(m_startKey, value);
    else
        map.remove(m_startKey);
    if (const QDateTime value = expire(); value.isValid())
        map.insert(QStringLiteral("Expire"), value);
    else
        map.remove(QStringLiteral("Expire"));
}

void UsePeriodBox::addChecks(FieldProblems *problems)
{
    // FieldProblems calls problem() for the expire group and shows the returned text in the label
    // placed in the message row.
    QLabel *message = problems->add(
        m_expireGroup, [this] { return problem(); }, m_messageHolder);
    m_messageHolder->layout()->addWidget(message);
    // Toggling either group or editing any of the four date and time fields reveals the message;
    // the casts to QDateTimeEdit let one signal serve time and date edits alike.
    const auto reveal = [this, problems] { problems->reveal(m_expireGroup); };
    for (QObject *sender : std::initializer_list<QObject *>{m_startGroup, m_expireGroup}) {
        auto *group = static_cast<QGroupBox *>(sender);
        connect(group, &QGroupBox::toggled, problems, reveal);
    }
    for (QDateTimeEdit *edit : {static_cast<QDateTimeEdit *>(m_startTime), static_cast<QDateTimeEdit *>(m_startDate),
                                static_cast<QDateTimeEdit *>(m_expireTime), static_cast<QDateTimeEdit *>(m_expireDate)})
        connect(edit, &QDateTimeEdit::dateTimeChanged, problems, reveal);
}

void UsePeriodBox::setDefaultUses(int uses)
{
    // Once the user or load has chosen a number, the kind's default no longer applies.
    if (m_usesChosen)
        return;
    m_settingDefault = true;
    m_uses->setValue(uses);
    m_settingDefault = false;
}

void UsePeriodBox::setDefaultPause(int minutes)
{
    // Unit index 1 is the one this code uses for a pause given in minutes.
    if (!m_hasReUsePause || m_pauseChosen)
        return;
    m_settingDefault = true;
    m_reUseValue->setValue(minutes);
    m_reUseUnit->setCurrentIndex(1);
    m_settingDefault = false;
}

void UsePeriodBox::setUsesApply(bool applies, const QString &why)
{
    m_usesApply = applies;
    m_usesWhy = why;
    updateDependents();
}

void UsePeriodBox::updateDependents()
{
    // While a widget is disabled and a reason is given, the reason is appended to its tooltip and
    // set as its accessible description; enabling it clears the description again.
    const auto dependOn = [](QWidget *widget, bool enabled, const QString &why) {
        widget->setEnabled(enabled);
        const QString text = widget->accessibleName();
        widget->setToolTip(enabled || why.isEmpty() ? text : text + QLatin1Char('\n') + why);
        widget->setAccessibleDescription(enabled ? QString() : why);
    };
    dependOn(m_uses, m_usesApply, m_usesWhy);
    if (!m_hasReUsePause)
        return;
    // Any count other than 1 enables the pause, including "every time", which the box holds as 0.
    const bool repeats = m_usesApply && m_uses->value() != 1;
    // When uses do not apply at all, the pause shows the same reason as the uses box.
    const QString why = m_usesApply ? tr("Only a trigger that runs more than once pauses between runs.") : m_usesWhy;
    dependOn(m_reUseValue, repeats, why);
    dependOn(m_reUseUnit, repeats, why);
}

QDateTime UsePeriodBox::start() const
{
    return m_startGroup->isChecked() ? ValueEncoding::localDateTime(m_startDate->date(), m_startTime->time())
                                     : QDateTime();
}

QDateTime UsePeriodBox::expire() const
{
    return m_expireGroup->isChecked() ? ValueEncoding::localDateTime(m_expireDate->date(), m_expireTime->time())
                                      : QDateTime();
}

QString UsePeriodBox::problem() const
{
    const QDateTime from = start();
    const QDateTime until = expire();
    // Equal times also fail: Start and Expire both at 10:00 on the same day give the message.
    if (from.isValid() && until.isValid() && until <= from)
        return tr("Expire must come after Start.");
    return {};
}
