#pragma once

#include <QList>
#include <QObject>
#include <QPalette>
#include <QString>

#include <functional>

class QLabel;
class QWidget;

// Checks that each belong to one field. A field found wrong is marked and its message is
// shown beside it, but only once the field has been changed (or Apply was tried, or the
// values were loaded): a new dialog does not greet the user with errors for fields that
// are still empty.
class FieldProblems : public QObject
{
    Q_OBJECT

public:
    explicit FieldProblems(QObject *parent = nullptr);

    // Returns the message label, for the caller to place beside the field; it is named after
    // the field with "Problem" appended.
    QLabel *add(QWidget *field, std::function<QString()> check, QWidget *labelParent);
    // From now on the field's problem, if any, is shown.
    void reveal(QWidget *field);
    void revealAll();
    // Marks the revealed wrong fields and shows their messages; hides the rest.
    void refresh();
    // The first problem, shown or not; empty when there is none.
    QString first() const;
    bool anyShown() const;
    // Moves the focus to the first wrong field.
    void focusFirst() const;

private:
    struct Check
    {
        QWidget *field = nullptr;
        QLabel *message = nullptr;
        std::function<QString()> check;
        QString fieldDescription;
        QPalette palette;
        bool revealed = false;
        bool shown = false;
    };

    QList<Check> m_checks;
};
