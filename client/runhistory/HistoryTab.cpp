/*
 * Shows a job's run history as a stack of two pages, a note page and a splitter with the use table
 * above the output viewer. refresh() sends a list query out through historyWanted(), and
 * showAnswer() takes back only answers that match the current job, filter and chosen use. When the
 * current row changes, a short single-shot timer starts, and askForOutput() then asks for that one
 * use's output. setState() keeps the note text, the page shown and the enabled controls in step
 * with the job and connection. The tab keeps no requests of its own: stale answers are simply
 * dropped on arrival.
 */
#include "runhistory/HistoryTab.h"

#include "desktop/ControlText.h"
#include "desktop/ThemeIcon.h"
#include "runhistory/OutputViewer.h"
#include "runhistory/UseTableModel.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Going down the table with the arrow keys asks only for the use the user stops at.
constexpr int kOutputDelayMs = 150;

} // namespace

HistoryTab::HistoryTab(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("historyTab"));
    m_failedOnly = new QCheckBox(this);
    m_failedOnly->setObjectName(QStringLiteral("checkBoxFailuresOnly"));
    // The button's text is set in retranslate(), so that a language change can redo it.
    m_refresh = new QPushButton(ThemeIcon::get(QStringLiteral("view-refresh"), QString()), QString(), this);
    m_refresh->setObjectName(QStringLiteral("pushButtonRefreshHistory"));
    auto *controls = new QHBoxLayout;
    controls->addWidget(m_failedOnly);
    controls->addStretch(1);
    controls->addWidget(m_refresh);

    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("labelHistoryNote"));
    m_note->setWordWrap(true);
    m_note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_note->setTextFormat(Qt::PlainText);

    m_model = new UseTableModel(this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("tableViewUses"));
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    // One line of text a row, as in the overview, rather than the style's roomy default.
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setHighlightSections(false);
    m_viewer = new OutputViewer(this);
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setObjectName(QStringLiteral("splitterHistory"));
    // Neither the table nor the viewer can be dragged shut.
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(m_table);
    m_splitter->addWidget(m_viewer);
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 1);

    m_pages = new QStackedWidget(this);
    // Page 0 is the note and page 1 the splitter; setState() depends on this order.
    m_pages->addWidget(m_note);
    m_pages->addWidget(m_splitter);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(m_pages, 1);

    auto *outputDelay = new QTimer(this);
    outputDelay->setSingleShot(true);
    outputDelay->setInterval(kOutputDelayMs);
    connect(outputDelay, &QTimer::timeout, this, &HistoryTab::askForOutput);
    // Each row change restarts the timer, so arrow-key movement asks only once the user rests 150
    // ms on a row.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, outputDelay,
            qOverload<>(&QTimer::start));
    // Toggling the filter asks for the list again; setJob() blocks this signal while it resets the
    // box.
    connect(m_failedOnly, &QCheckBox::toggled, this, &HistoryTab::refresh);
    connect(m_refresh, &QPushButton::clicked, this, &HistoryTab::refresh);
    retranslate();
    setState(State::NotSaved);
}

void HistoryTab::retranslate()
{
    m_failedOnly->setText(tr("Failures only"));
    ControlText::describe(m_failedOnly, tr("Failures only"), tr("Show only the uses that failed or were interrupted"));
    m_refresh->setText(tr("Refresh"));
    ControlText::describe(m_refresh, tr("Refresh the history"), tr("Ask the service for the job's uses again"));
    ControlText::describe(m_table, tr("Uses of the job"),
                          tr("The job's uses, newest first; choose one to see what it wrote"));
    m_model->retranslate();
    // Re-applying the current state rewrites its note in the new language.
    setState(m_state);
}

void HistoryTab::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void HistoryTab::setState(State state)
{
    m_state = state;
    // The controls follow the job and the connection, not the state passed in.
    const bool canAsk = !m_job.isEmpty() && m_connected;
    m_failedOnly->setEnabled(canAsk);
    m_refresh->setEnabled(canAsk);
    QString note;
    switch (state) {
    case State::Uses:
        break;
    case State::NotSaved:
        note = tr("This job has not been saved yet, so it has no run history. Once it is submitted, every run of "
                  "its tasks is recorded here.");
        break;
    case State::NotConnected:
        note = tr("Not connected: the run history shows once the connection to the service is back.");
        break;
    case State::Asking:
        note = tr("Asking the service for the run history\u2026");
        break;
    case State::NoUses:
        note = m_failedOnly->isChecked() ? tr("No failed use of this job is recorded.")
                                         : tr("No use of this job is recorded yet.");
        break;
    case State::NoHistory:
        note = tr("This service keeps no run history. A newer version of the service records every run.");
        break;
    case State::Unreadable:
        note = tr("The service's answer about the run history cannot be read.");
        break;
    }
    m_note->setText(note);
    m_pages->setCurrentIndex(state == State::Uses ? 1 : 0);
}

void HistoryTab::setJob(const QString &name)
{
    m_job = name;
    // With -1 the next setLastUse() only records a baseline instead of refreshing.
    m_lastUse = -1;
    m_outputUse = 0;
    m_model->setUses({});
    m_viewer->showNote(QString());
    {
        // Each job starts with all its uses.
        const QSignalBlocker blocker(m_failedOnly);
        m_failedOnly->setChecked(false);
    }
    // An unsaved job shows NotSaved; a saved one shows Asking when connected and NotConnected
    // otherwise.
    setState(m_job.isEmpty() ? State::NotSaved : m_connected ? State::Asking : State::NotConnected);
    if (isVisible())
        refresh();
}

void HistoryTab::setConnected(bool connected)
{
    // A repeated value does nothing, so a table already shown is not turned back to Asking.
    if (connected == m_connected)
        return;
    m_connected = connected;
    if (m_job.isEmpty())
        return setState(State::NotSaved);
    if (!connected)
        return setState(State::NotConnected);
    setState(State::Asking);
    if (isVisible())
        refresh();
}

void HistoryTab::setLastUse(qint64 id)
{
    // A use ended since the list was asked for; the first number heard only sets out.
    const bool ended = m_lastUse >= 0 && id != m_lastUse;
    m_lastUse = id;
    if (ended && isVisible())
        refresh();
}

void HistoryTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Shown by the user or the program, not by the window coming back from the tray.
    if (!event->spontaneous())
        refresh();
}

HistoryQuery HistoryTab::listQuery() const
{
    HistoryQuery query;
    query.job = m_job;
    query.failedOnly = m_failedOnly->isChecked();
    // A list query keeps use at 0, and showAnswer() treats that as a list and not a single use.
    query.limit = HistoryQuery::DefaultLimit;
    return query;
}

void HistoryTab::refresh()
{
    if (m_job.isEmpty())
        return setState(State::NotSaved);
    if (!m_connected)
        return setState(State::NotConnected);
    // The table stays while it is asked again; a sentence gives way to "asking".
    if (m_state != State::Uses)
        setState(State::Asking);
    emit historyWanted(listQuery());
}

void HistoryTab::showAnswer(const HistoryQuery &asked, const HistoryMessages::Answer &answer)
{
    // Answers for another job, or arriving after the job was cleared, are dropped.
    if (asked.job != m_job || m_job.isEmpty())
        return;
    // A nonzero use marks an output answer; only the use last asked for by askForOutput() is
    // shown.
    if (asked.use != 0) {
        if (asked.use != m_outputUse)
            return;
        if (answer.uses.isEmpty())
            m_viewer->showNote(tr("This use is no longer in the run history."));
        else
            m_viewer->showUse(answer.uses.constFirst());
        return;
    }
    // A list asked for under the other filter setting is stale.
    if (asked.failedOnly != m_failedOnly->isChecked())
        return;
    // A use that ran when its output was asked for has written more since.
    const int shownRow = m_model->rowOf(m_outputUse);
    if (shownRow >= 0 && m_model->uses().at(shownRow).isRunning())
        m_outputUse = 0;
    // The choice is read before setUses() replaces the rows, falling back to the use whose output
    // was shown.
    const qint64 chosen = chosenUse() != 0 ? chosenUse() : m_outputUse;
    m_model->setUses(answer.uses);
    if (answer.uses.isEmpty()) {
        m_outputUse = 0;
        m_viewer->showNote(QString());
        return setState(State::NoUses);
    }
    setState(State::Uses);
    m_table->resizeColumnsToContents();
    // rowOf() gives -1 when the chosen use is gone, so the first row, the newest use, is selected
    // instead.
    const int row = qMax(0, m_model->rowOf(chosen));
    m_table->setCurrentIndex(m_model->index(row, UseTableModel::ColumnStart));
    m_table->scrollTo(m_table->currentIndex());
}

void HistoryTab::showUnavailable(bool unreadable)
{
    if (m_job.isEmpty())
        return;
    // The old rows and output choice are dropped, so nothing stale shows once history is available
    // again.
    m_model->setUses({});
    m_outputUse = 0;
    setState(unreadable ? State::Unreadable : State::NoHistory);
}

qint64 HistoryTab::chosenUse() const
{
    const QModelIndex current = m_table->currentIndex();
    // No current row gives 0, the same 'none' that m_outputUse uses.
    return current.isValid() ? m_model->data(current, UseTableModel::UseIdRole).toLongLong() : 0;
}

void HistoryTab::askForOutput()
{
    const qint64 id = chosenUse();
    // A use already shown or asked for is not asked again, for example when a refresh selects the
    // same row.
    if (id == m_outputUse)
        return;
    m_outputUse = id;
    if (id == 0) {
        m_viewer->showNote(QString());
        return;
    }
    m_viewer->showNote(tr("Asking the service for what the use wrote\u2026"));
    HistoryQuery query;
    query.job = m_job;
    query.use = id;
    // A single-use query needs only one entry, the use with what it wrote.
    query.limit = 1;
    emit historyWanted(query);
}
