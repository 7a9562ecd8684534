#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QValidator;
class QWidget;

// Pieces the trigger and task dialogs build alike.
class DialogParts
{
    Q_DECLARE_TR_FUNCTIONS(DialogParts)

public:
    // "Seconds", "Minutes", "Hours": the service's time units 0, 1 and 2.
    static QComboBox *timeUnitBox(const QString &objectName, QWidget *parent);
    // The heading with its picture and a help icon that shows help.
    static QWidget *header(const QString &title, const QString &picture, const QString &help, QWidget *parent);
    // Admits everything but control characters: paths, arguments and process names on Linux
    // may hold any other character.
    static QValidator *printableValidator(QWidget *parent);
    // A button beside a process name field that offers the names the service sees running;
    // a chosen name is appended, separated by '/'.
    static QPushButton *processPicker(const QString &objectName, QLineEdit *field, QWidget *parent);
    // Without names the picker is off, and says why.
    static void setPickerNames(QPushButton *picker, const QStringList &names);
    // How process names are matched on Linux.
    static QString processNameHint();
};
