#pragma once

#include <QCoreApplication>
#include <QString>

class QMessageBox;
class QWidget;

// The question about unsaved changes of a job: "Discard" or "Keep editing", keeping by
// default and on Esc, so that a hasty Enter loses nothing.
class DiscardBox
{
    Q_DECLARE_TR_FUNCTIONS(DiscardBox)

public:
    // The box, not yet shown; the caller owns it.
    static QMessageBox *make(QWidget *parent, const QString &text);
    // Shows the box and waits; true when the user chose to discard.
    static bool ask(QWidget *parent, const QString &text);
};
