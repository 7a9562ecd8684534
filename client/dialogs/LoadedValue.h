#pragma once

#include <QStringList>

class QSpinBox;
class QDateEdit;
class QDate;

// Shows a loaded value as it is, also when it lies outside what the widget offers: the
// widget's range is widened to hold it and a note says so, so that opening and applying a
// dialog never changes a value the user did not touch.
class LoadedValue
{
public:
    static void setSpinBox(QSpinBox *box, int value, const QString &fieldName, QStringList &notes);
    // A date before the widget's minimum lowers the minimum to it.
    static void setDateEdit(QDateEdit *edit, const QDate &value);
};
