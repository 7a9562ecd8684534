/*
 * Keeps a list of field checks. add records each field with its check, its message label and the
 * field's own description and palette. reveal and revealAll mark which checks may show, and
 * refresh runs those, marking wrong fields and restoring correct ones. first and focusFirst run
 * every check, revealed or not, so Apply can find problems in fields never touched.
 */
#include "dialogs/FieldProblems.h"

#include <QLabel>
#include <QWidget>

FieldProblems::FieldProblems(QObject *parent) : QObject(parent) {}

QLabel *FieldProblems::add(QWidget *field, std::function<QString()> check, QWidget *labelParent)
{
    auto *message = new QLabel(labelParent);
    message->setObjectName(field->objectName() + QStringLiteral("Problem"));
    message->setStyleSheet(QStringLiteral("color:#a00"));
    message->setWordWrap(true);
    message->setVisible(false);
    Check entry;
    entry.field = field;
    entry.message = message;
    entry.check = std::move(check);
    // Saved so that refresh can give the field back its own description and colours once it is
    // correct.
    entry.fieldDescription = field->accessibleDescription();
    entry.palette = field->palette();
    m_checks << entry;
    return message;
}

void FieldProblems::reveal(QWidget *field)
{
    for (Check &entry : m_checks) {
        if (entry.field == field)
            entry.revealed = true;
    }
    refresh();
}

void FieldProblems::revealAll()
{
    for (Check &entry : m_checks)
        entry.revealed = true;
    refresh();
}

void FieldProblems::refresh()
{
    for (Check &entry : m_checks) {
        // A check that is not revealed is not run at all and counts as correct.
        const QString problem = entry.revealed ? entry.check() : QString();
        entry.shown = !problem.isEmpty();
        entry.message->setText(problem);
        entry.message->setAccessibleName(problem);
        entry.message->setVisible(entry.shown);
        entry.field->setProperty("problem", entry.shown);
        // A screen reader reads the problem with the field; the tint is for the eye.
        entry.field->setAccessibleDescription(entry.shown ? problem : entry.fieldDescription);
        // Starts from the saved palette each time, so a tint never stays after the problem is
        // gone.
        QPalette palette = entry.palette;
        if (entry.shown) {
            palette.setColor(QPalette::Base, QColor(0xff, 0xe4, 0xe4));
            palette.setColor(QPalette::Window, QColor(0xff, 0xe4, 0xe4));
        }
        entry.field->setPalette(palette);
        entry.field->setAutoFillBackground(entry.shown);
    }
}

QString FieldProblems::first() const
{
    for (const Check &entry : m_checks) {
        if (const QString problem = entry.check(); !problem.isEmpty())
            return problem;
    }
    return {};
}

bool FieldProblems::anyShown() const
{
    return std::any_of(m_checks.cbegin(), m_checks.cend(), [](const Check &entry) { return entry.shown; });
}

void FieldProblems::focusFirst() const
{
    for (const Check &entry : m_checks) {
        if (entry.check().isEmpty())
            continue;
        // A field with a focus proxy passes the focus on to it.
        QWidget *target = entry.field->focusProxy() ? entry.field->focusProxy() : entry.field;
        if (target->focusPolicy() == Qt::NoFocus) {
            // A container: its first control that takes the focus.
            for (QWidget *child : target->findChildren<QWidget *>()) {
                // If the container has no enabled child that takes the focus, the container itself
                // is given the focus.
                if (child->focusPolicy() != Qt::NoFocus && child->isEnabled()) {
                    target = child;
                    break;
                }
            }
        }
        target->setFocus(Qt::OtherFocusReason);
        return;
    }
}
