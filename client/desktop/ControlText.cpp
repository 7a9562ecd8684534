/*
 * Sets a widget's accessible name and its tooltip in one call.
 */
#include "desktop/ControlText.h"

#include <QWidget>

void ControlText::describe(QWidget *widget, const QString &name, const QString &tip)
{
    widget->setAccessibleName(name);
    widget->setToolTip(tip.isEmpty() ? name : tip);
}
