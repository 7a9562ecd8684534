/*
 * Shows one use's output, or a one-line note, in a read-only, unwrapped, fixed-width view with a
 * find bar below it. showUse and showNote each store how they fill the view in m_fill and run it
 * once. retranslate runs on every language change: it resets the labels and runs m_fill again, so
 * headings and notes follow the new language. appendStream writes each stream as a heading and a
 * body through a text cursor, passing the bytes through UseText::visible. find is reached from the
 * arrow buttons, from Enter in the field through eventFilter, and from the window's Find shortcut
 * that focuses the field.
 */
#include "runhistory/OutputViewer.h"

#include "desktop/ControlText.h"
#include "runhistory/UseText.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

// Every child gets this widget as parent, so Qt deletes them with the viewer.
OutputViewer::OutputViewer(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("outputViewer"));
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("plainTextEditOutput"));
    m_text->setReadOnly(true);
    // Selection by keyboard and mouse stays possible so the user can copy, and find can move a
    // selection through the read-only text.
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Without wrapping, columns in program output stay aligned and long lines scroll sideways.
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Long output stays bounded by what the service keeps (64 KiB a stream); the view
    // need not keep its undo steps.
    m_text->setUndoRedoEnabled(false);

    m_searchLabel = new QLabel(this);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("lineEditFindOutput"));
    m_search->setClearButtonEnabled(true);
    // The buddy lets a mnemonic in the label's text move focus to the field.
    m_searchLabel->setBuddy(m_search);
    m_previous = new QToolButton(this);
    m_previous->setObjectName(QStringLiteral("toolButtonFindPrevious"));
    m_previous->setArrowType(Qt::UpArrow);
    m_next = new QToolButton(this);
    m_next->setObjectName(QStringLiteral("toolButtonFindNext"));
    m_next->setArrowType(Qt::DownArrow);
    m_notFound = new QLabel(this);
    m_notFound->setObjectName(QStringLiteral("labelNotFound"));
    // Shown only by find after a search fails in both directions round the text.
    m_notFound->hide();

    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(0, 0, 0, 0);
    searchRow->addWidget(m_searchLabel);
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(m_previous);
    searchRow->addWidget(m_next);
    searchRow->addWidget(m_notFound);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_text, 1);
    layout->addLayout(searchRow);

    connect(m_previous, &QToolButton::clicked, this, [this] { find(true); });
    connect(m_next, &QToolButton::clicked, this, [this] { find(false); });
    // An edit makes an earlier "not found" stale, so the label goes as soon as the field changes.
    connect(m_search, &QLineEdit::textChanged, m_notFound, &QWidget::hide);
    // Enter must find, not reach the page around the viewer, where it would submit the job.
    m_search->installEventFilter(this);
    // Wherever the focus is in the window while the viewer shows; a hidden one takes no keys.
    auto *focusSearch = new QShortcut(QKeySequence::Find, this);
    // WindowShortcut lets the key work from any widget in this window, not only from inside the
    // viewer.
    focusSearch->setContext(Qt::WindowShortcut);
    connect(focusSearch, &QShortcut::activated, this, [this] {
        m_search->setFocus(Qt::ShortcutFocusReason);
        m_search->selectAll();
    });
    // Sets the labels before the first show; m_fill is still empty here, so the view stays blank.
    retranslate();
}

void OutputViewer::retranslate()
{
    m_searchLabel->setText(tr("Find"));
    ControlText::describe(m_search, tr("Find in the output"),
                          tr("Text to find in the output (Ctrl+F); Enter finds the next, Shift+Enter the previous"));
    m_search->setPlaceholderText(tr("Find in the output"));
    ControlText::describe(m_previous, tr("Find previous"), tr("Find the text further up (Shift+Enter)"));
    ControlText::describe(m_next, tr("Find next"), tr("Find the text further down (Enter)"));
    m_notFound->setText(tr("Not found"));
    ControlText::describe(m_text, tr("Output of the chosen use"),
                          tr("What the chosen use wrote: its standard output, then its standard error"));
    // Empty until showUse or showNote has run.
    if (m_fill)
        m_fill();
}

void OutputViewer::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

bool OutputViewer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_search)
        return QWidget::eventFilter(watched, event);
    // Both event types carry a QKeyEvent; ShortcutOverride comes first and decides whether a
    // window shortcut takes the key.
    const auto *key = event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride
                          ? static_cast<QKeyEvent *>(event)
                          : nullptr;
    // Escape empties a filled field first; the window's own Escape (closing the editor) waits.
    if (key && key->key() == Qt::Key_Escape && !m_search->text().isEmpty()) {
        // On ShortcutOverride, accepting is enough: it keeps the window's Escape shortcut from
        // firing and lets the key arrive as a KeyPress, which then clears the field. An empty
        // field lets Escape go on to the window as usual.
        if (event->type() == QEvent::KeyPress)
            m_search->clear();
        event->accept();
        return true;
    }
    if (key && event->type() == QEvent::KeyPress && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        // Shift+Enter searches backwards and plain Enter forwards; the key is consumed either way.
        find(key->modifiers() & Qt::ShiftModifier);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void OutputViewer::showNote(const QString &text)
{
    // The note is captured by value so m_fill can draw it again later; setPlainText replaces
    // whatever was shown.
    m_fill = [this, text] { m_text->setPlainText(text); };
    m_fill();
}

void OutputViewer::showUse(const UseRecord &use)
{
    // The record is captured by value, so the view can be rebuilt after the caller's copy is gone.
    m_fill = [this, use] {
        m_text->clear();
        // A missing stream and an empty one count the same; the note replaces the headings only
        // when both streams are absent or empty.
        const bool wroteNothing = (!use.output || use.output->isEmpty()) && (!use.error || use.error->isEmpty());
        if (wroteNothing) {
            m_text->setPlainText(tr("The use wrote nothing."));
            return;
        }
        if (use.output && !use.output->isEmpty())
            appendStream(tr("Standard output"), *use.output, false);
        if (use.error && !use.error->isEmpty())
            appendStream(tr("Standard error"), *use.error, true);
        // Appending left the cursor at the end; moving it to the start shows the top of standard
        // output and makes the first forward find begin there.
        m_text->moveCursor(QTextCursor::Start);
    };
    m_fill();
}

void OutputViewer::appendStream(const QString &heading, const UseRecord::Output &output, bool error)
{
    // Inserted as plain text with a format: nothing the program wrote is read as markup.
    QTextCursor cursor(m_text->document());
    cursor.movePosition(QTextCursor::End);
    // After the clear in showUse the first stream starts on the document's first block; a later
    // stream gets a new block so its heading starts a line.
    if (!m_text->document()->isEmpty())
        cursor.insertBlock();
    QTextCharFormat headingFormat;
    headingFormat.setFontWeight(QFont::Bold);
    headingFormat.setForeground(QColor(0x55, 0x55, 0x55));
    // The heading is framed by box-drawing lines, e.g. "── Standard error ──", bold and grey, with
    // the body on the next block.
    cursor.insertText(QStringLiteral("\u2500\u2500 %1 \u2500\u2500").arg(heading), headingFormat);
    cursor.insertBlock();

    QTextCharFormat body;
    if (error)
        body.setForeground(QColor::fromString("darkred"));
    QString text;
    // skipped counts the bytes the service left out between head and tail; when it is zero, the
    // two are joined before decoding.
    if (output.skipped > 0) {
        text = UseText::visible(output.head);
        // Puts the left-out line on a line of its own even when head ends mid-line.
        if (!text.endsWith(QLatin1Char('\n')))
            text += QLatin1Char('\n');
        cursor.insertText(text, body);
        QTextCharFormat gap;
        gap.setFontItalic(true);
        gap.setForeground(QColor(0x77, 0x77, 0x77));
        cursor.insertText(UseText::leftOut(output.skipped, QLocale::system()), gap);
        // The gap line is italic grey, e.g. "… 12,345 bytes left out …" in an English locale; the
        // new block puts the tail below it.
        cursor.insertBlock();
        text = UseText::visible(output.tail);
    } else {
        // One run of bytes: a character cut between head and tail is whole again.
        text = UseText::visible(output.head + output.tail);
    }
    // One trailing newline is dropped so no empty last line follows the stream; "ok\n" shows as
    // one line.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    cursor.insertText(text, body);
}

bool OutputViewer::find(bool backwards)
{
    const QString wanted = m_search->text();
    m_notFound->hide();
    if (wanted.isEmpty())
        return false;
    const QTextDocument::FindFlags flags = backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    // QPlainTextEdit::find searches from the current cursor and selects the match, so repeated
    // calls step from match to match.
    if (m_text->find(wanted, flags))
        return true;
    // Around the end, from the other side.
    const QTextCursor kept = m_text->textCursor();
    // A forward search goes on from the start and a backward one from the end, so the search wraps
    // once.
    m_text->moveCursor(backwards ? QTextCursor::End : QTextCursor::Start);
    if (m_text->find(wanted, flags))
        return true;
    // With no match anywhere, the earlier cursor and selection come back.
    m_text->setTextCursor(kept);
    m_notFound->show();
    return false;
}
