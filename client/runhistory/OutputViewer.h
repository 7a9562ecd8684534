#pragma once

#include "protocol/UseRecord.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

// What one use wrote, read-only in a monospace view: its standard output and standard
// error each under a heading of its own, the error in red, a line where the service left
// bytes out, and every control character shown rather than obeyed. A search field finds
// text forwards and backwards (Ctrl+F goes to it, Enter finds the next).
class OutputViewer : public QWidget
{
    Q_OBJECT

public:
    explicit OutputViewer(QWidget *parent = nullptr);

    // The output of use, which holds what it wrote (an answer about that one use).
    void showUse(const UseRecord &use);
    // A sentence in place of an output: nothing chosen, being asked for, gone.
    void showNote(const QString &text);

    QPlainTextEdit *textView() const { return m_text; }
    QLineEdit *searchField() const { return m_search; }
    // From the cursor on, around the end to the start again; false when the text is nowhere.
    bool find(bool backwards);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void appendStream(const QString &heading, const UseRecord::Output &output, bool error);

    QPlainTextEdit *m_text = nullptr;
    QLabel *m_searchLabel = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    QLabel *m_notFound = nullptr;
    // What the view shows, made again when the language changes.
    std::function<void()> m_fill;
};
