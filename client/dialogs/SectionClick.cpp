#include "dialogs/SectionClick.h"

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMouseEvent>

SectionClick::SectionClick(QDateTimeEdit *edit, QLineEdit *line) : QObject(edit), m_edit(edit), m_line(line)
{
    line->installEventFilter(this);
}

void SectionClick::install(QDateTimeEdit *edit)
{
    if (auto *line = edit->findChild<QLineEdit *>())
        new SectionClick(edit, line);
}

int SectionClick::sectionAt(const QString &text, int position, bool pastText)
{
    if (pastText)
        return 0;
    // The sections are the runs of letters and digits; what lies between separates them.
    // The caret at the end of a run, or on a separator, belongs to the run before.
    int runs = 0;
    for (int i = 0; i < text.size() && i <= position; ++i) {
        if (text.at(i).isLetterOrNumber() && (i == 0 || !text.at(i - 1).isLetterOrNumber()))
            ++runs;
    }
    return qMax(0, runs - 1);
}

bool SectionClick::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_line || event->type() != QEvent::MouseButtonRelease)
        return QObject::eventFilter(watched, event);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    // A drag selects what the user chose; leave it so.
    if (mouse->button() != Qt::LeftButton || m_line->hasSelectedText())
        return QObject::eventFilter(watched, event);
    const QString text = m_line->text();
    const QPoint where = mouse->position().toPoint();
    const int position = m_line->cursorPositionAt(where);
    bool pastText = false;
    if (position >= text.size()) {
        const int endX = m_line->inputMethodQuery(Qt::ImCursorRectangle).toRect().x();
        pastText = where.x() > endX + m_line->fontMetrics().averageCharWidth();
    }
    const int section = sectionAt(text, position, pastText);
    if (section < m_edit->sectionCount())
        m_edit->setSelectedSection(m_edit->sectionAt(section));
    return QObject::eventFilter(watched, event);
}
