/*
 * Puts loaded values into widgets without clamping them, widening the widget's bounds first.
 */
#include "dialogs/LoadedValue.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QSpinBox>

void LoadedValue::setSpinBox(QSpinBox *box, int value, const QString &fieldName, QStringList &notes)
{
    // Example: 150 into a box of 1 to 99 adds a note and makes the range 1 to 150. setValue then
    // keeps 150 instead of clamping it to 99.
    if (value < box->minimum() || value > box->maximum()) {
        notes << QCoreApplication::translate("LoadedValue", "%1 was loaded as %2, outside %3 to %4.")
                     .arg(fieldName)
                     .arg(value)
                     .arg(box->minimum())
                     .arg(box->maximum());
        box->setRange(qMin(box->minimum(), value), qMax(box->maximum(), value));
    }
    box->setValue(value);
}

void LoadedValue::setDateEdit(QDateEdit *edit, const QDate &value)
{
    if (value.isValid() && value < edit->minimumDate())
        edit->setMinimumDate(value);
    edit->setDate(value);
}
