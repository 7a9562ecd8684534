#include "dialogs/UsePeriodBox.h"

#include "app/ThemeIcon.h"
#include "dialogs/LoadedValue.h"
#include "mainwindow/ItemFields.h"

#include "common/ValueEncoding.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QSpinBox>
#include <QTimeEdit>
#include <QToolButton>

namespace {

void describe(QWidget *widget, const QString &text)
{
    widget->setAccessibleName(text);
    widget->setToolTip(text);
}

} // namespace

UsePeriodBox::UsePeriodBox(int maximumUses, const QString &startKey, QWidget *parent)
    : QWidget(parent), m_startKey(startKey)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_usesGroup = new QGroupBox(tr("Number of uses"), this);
    m_usesGroup->setObjectName(QStringLiteral("groupBoxRepeat"));
    auto *usesLayout = new QHBoxLayout(m_usesGroup);
    m_repeatCount = new QSpinBox(m_usesGroup);
    m_repeatCount->setObjectName(QStringLiteral("spinBoxRepeatCount"));
    m_repeatCount->setRange(1, maximumUses);
    m_repeatCount->setValue(1);
    describe(m_repeatCount, tr("Number of uses"));
    m_repeatInfinite = new QToolButton(m_usesGroup);
    m_repeatInfinite->setObjectName(QStringLiteral("toolButtonRepeatInfinite"));
    m_repeatInfinite->setCheckable(true);
    m_repeatInfinite->setIcon(ThemeIcon::get(QString(), QStringLiteral(":/img/infinite.svg")));
    m_repeatInfinite->setText(QStringLiteral("\u221e"));
    describe(m_repeatInfinite, tr("Unlimited uses"));
    usesLayout->addWidget(m_repeatCount, 1);
    usesLayout->addWidget(m_repeatInfinite);
    layout->addWidget(m_usesGroup);

    m_startGroup = makePeriodGroup(QStringLiteral("Start"), tr("Start"), m_startTime, m_startDate);
    m_expireGroup = makePeriodGroup(QStringLiteral("Expire"), tr("Expire"), m_expireTime, m_expireDate);
    layout->addWidget(m_startGroup);
    layout->addWidget(m_expireGroup);

    connect(m_repeatInfinite, &QToolButton::toggled, m_repeatCount, &QWidget::setDisabled);
    connect(m_repeatInfinite, &QToolButton::toggled, this, &UsePeriodBox::changed);
    connect(m_repeatCount, &QSpinBox::valueChanged, this, &UsePeriodBox::changed);
}

QGroupBox *UsePeriodBox::makePeriodGroup(const QString &name, const QString &title, QTimeEdit *&time, QDateEdit *&date)
{
    auto *group = new QGroupBox(title, this);
    group->setObjectName(QStringLiteral("groupBox") + name);
    group->setCheckable(true);
    group->setChecked(false);
    describe(group, title);
    auto *layout = new QHBoxLayout(group);
    time = new QTimeEdit(QTime::currentTime(), group);
    time->setObjectName(QStringLiteral("timeEdit") + name);
    time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    describe(time, tr("%1 time").arg(title));
    date = new QDateEdit(QDate::currentDate(), group);
    date->setObjectName(QStringLiteral("dateEdit") + name);
    date->setCalendarPopup(true);
    describe(date, tr("%1 date").arg(title));
    layout->addWidget(time);
    layout->addWidget(date);
    connect(group, &QGroupBox::toggled, this, &UsePeriodBox::changed);
    connect(time, &QTimeEdit::timeChanged, this, &UsePeriodBox::changed);
    connect(date, &QDateEdit::dateChanged, this, &UsePeriodBox::changed);
    return group;
}

QStringList UsePeriodBox::keys() const
{
    return {QStringLiteral("NumUsesSet"), QStringLiteral("NumUsesLeft"), QStringLiteral("UnlimitedUse"), m_startKey,
            QStringLiteral("Expire")};
}

void UsePeriodBox::load(const QVariantMap &map, QStringList &notes)
{
    m_repeatInfinite->setChecked(ItemFields::truth(map, QStringLiteral("UnlimitedUse")));
    m_repeatCount->setDisabled(m_repeatInfinite->isChecked());
    if (map.contains(QStringLiteral("NumUsesSet")))
        LoadedValue::setSpinBox(m_repeatCount, ItemFields::integer(map, QStringLiteral("NumUsesSet")),
                                tr("Number of uses"), notes);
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
}

void UsePeriodBox::write(QVariantMap &map) const
{
    map.insert(QStringLiteral("NumUsesSet"), m_repeatCount->value());
    map.insert(QStringLiteral("NumUsesLeft"), m_repeatCount->value());
    map.insert(QStringLiteral("UnlimitedUse"), m_repeatInfinite->isChecked());
    if (const QDateTime value = start(); value.isValid())
        map.insert(m_startKey, value);
    else
        map.remove(m_startKey);
    if (const QDateTime value = expire(); value.isValid())
        map.insert(QStringLiteral("Expire"), value);
    else
        map.remove(QStringLiteral("Expire"));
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
    if (from.isValid() && until.isValid() && until <= from)
        return tr("Expire must come after Start.");
    return {};
}
