#pragma once

#include <QObject>

class QDateTimeEdit;
class QLineEdit;

// A click into a time or date field selects the whole section that was clicked, and a click
// past the text the first one, so that what the user types next replaces it: "22" typed
// after a click sets 22 h. Left alone, the field puts the caret where the click fell, and a
// digit typed into a full section, or into the seconds at the end of the text, goes nowhere
// or into the wrong section.
class SectionClick : public QObject
{
    Q_OBJECT

public:
    // Watches the field's clicks for the field's life.
    static void install(QDateTimeEdit *edit);

    // The section that a click at this cursor position means: the one it falls in or just
    // follows; past the text, the first.
    static int sectionAt(const QString &text, int position, bool pastText);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SectionClick(QDateTimeEdit *edit, QLineEdit *line);

    QDateTimeEdit *m_edit = nullptr;
    QLineEdit *m_line = nullptr;
};
