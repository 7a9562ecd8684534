#pragma once

#include <QString>

class QWidget;

// What a control is called by screen readers and desktop test tools (its accessible name)
// and what the pointer tells about it (its tooltip), set together so neither is forgotten.
class ControlText
{
public:
    // An empty tip repeats the name.
    static void describe(QWidget *widget, const QString &name, const QString &tip = QString());
};
