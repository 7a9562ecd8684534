/*
 * The job editor page: a name field, tabs for the job's switches, its trigger and task lists and
 * its run history, and Submit and Cancel. open() loads a JobData into the widgets and records its
 * XML as a baseline. Item edits go through dialogs into m_editedJob and are redrawn by refill(),
 * and isModified compares the current XML with the baseline. Submit turns the result into a
 * JobDocument, emits a create or replace request and closes the page; Cancel asks before dropping
 * changes. When set, m_question, m_discardQuestion and m_runDialog take the place of the message
 * boxes and the dialogs' exec.
 */
#include "mainwindow/JobEditorPage.h"

#include "desktop/ControlText.h"
#include "desktop/ThemeIcon.h"
#include "dialogs/DialogParts.h"
#include "dialogs/DialogTask.h"
#include "dialogs/DialogTrigger.h"
#include "dialogs/JobFailureFields.h"
#include "mainwindow/DiscardBox.h"
#include "mainwindow/ItemListTab.h"
#include "runhistory/HistoryTab.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Its texts come with the page's others, so that they follow a change of language.
QPushButton *button(const QString &name, const QIcon &icon, QWidget *parent)
{
    auto *button = new QPushButton(icon, QString(), parent);
    button->setObjectName(name);
    return button;
}

} // namespace

JobEditorPage::JobEditorPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("jobEditorPage"));
    buildWidgets();
    // This needs the named children to exist already. It wires each on_<objectName>_<signal> slot
    // through all descendants, for example buttonCreateTask's clicked to
    // on_buttonCreateTask_clicked inside the task tab.
    QMetaObject::connectSlotsByName(this);
    reset();
    updateHeading();
}

void JobEditorPage::buildWidgets()
{
    auto *layout = new QVBoxLayout(this);

    auto *heading = new QHBoxLayout;
    auto *picture = new QLabel(this);
    picture->setPixmap(QIcon(QStringLiteral(":/img/job.svg")).pixmap(32, 32));
    m_heading = new QLabel(this);
    m_heading->setObjectName(QStringLiteral("labelActionMode_4"));
    m_heading->setStyleSheet(QStringLiteral("font:bold 10pt;color:#888"));
    heading->addWidget(picture);
    heading->addWidget(m_heading, 1);
    layout->addLayout(heading);

    auto *nameRow = new QHBoxLayout;
    auto *nameLabel = new QLabel(this);
    nameLabel->setObjectName(QStringLiteral("label_3"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("lineEditJobName"));
    m_name->setMinimumHeight(26);
    m_name->setMaximumWidth(512);
    m_name->setStyleSheet(QStringLiteral("font:bold 9pt"));
    // A name travels as an attribute; control characters cannot.
    m_name->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^\\x00-\\x1f\\x7f]*")), m_name));
    nameLabel->setBuddy(m_name);
    nameRow->addWidget(nameLabel);
    m_name->setMinimumWidth(320);
    nameRow->addWidget(m_name);
    nameRow->addStretch(1);
    layout->addLayout(nameRow);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabWidgetJob"));
    auto *main = new QWidget(m_tabs);
    auto *mainLayout = new QVBoxLayout(main);
    m_enabled = new QCheckBox(main);
    m_enabled->setObjectName(QStringLiteral("checkBoxJobEnabled"));
    m_enabled->setStyleSheet(QStringLiteral("color:#733"));
    m_inOrder = new QCheckBox(main);
    m_inOrder->setObjectName(QStringLiteral("checkBoxDoTasksInOrder"));
    m_failure = new JobFailureFields(main);
    mainLayout->addWidget(m_enabled);
    mainLayout->addWidget(m_inOrder);
    mainLayout->addWidget(m_failure);
    mainLayout->addStretch(1);
    m_tabs->addTab(main, ThemeIcon::get(QStringLiteral("document-properties"), QStringLiteral(":/img/job.small.svg")),
                   QString());
    // The tab indexes are 0 Main, 1 Triggers, 2 Tasks and 3 History; setTabText, restore() and
    // beginEditJob() address the tabs by these numbers.
    m_triggerTab = new ItemListTab(JobData::Triggers, m_tabs);
    m_taskTab = new ItemListTab(JobData::Tasks, m_tabs);
    m_triggers = m_triggerTab->tree();
    m_tasks = m_taskTab->tree();
    // The filter lets Delete and Enter on a row act on that row instead of reaching the tree or
    // the page.
    for (QTreeWidget *tree : {m_triggers, m_tasks})
        tree->installEventFilter(this);
    m_tabs->addTab(m_triggerTab, QIcon(QStringLiteral(":/img/triggers/countdown.svg")), QString());
    m_tabs->addTab(m_taskTab, QIcon(QStringLiteral(":/img/tasks/run-file.svg")), QString());
    m_historyTab = new HistoryTab(m_tabs);
    m_tabs->addTab(m_historyTab,
                   ThemeIcon::get(QStringLiteral("document-open-recent"), QStringLiteral(":/img/server-log.svg")),
                   QString());
    // onLanguage runs the lambda now and again on every language change. nameLabel is captured
    // because no member keeps it.
    onLanguage([this, nameLabel] {
        nameLabel->setText(tr("Name"));
        ControlText::describe(m_name, tr("Name of the job"));
        m_enabled->setText(tr("Enabled"));
        ControlText::describe(m_enabled, tr("Job enabled"));
        m_inOrder->setText(tr("Perform tasks in order"));
        ControlText::describe(m_inOrder, tr("Perform tasks in order"));
        m_inOrder->setToolTip(tr("Run the tasks one after another, in the order of the Tasks tab"));
        m_tabs->setTabText(0, tr("Main"));
        m_tabs->setTabText(1, tr("Triggers"));
        m_tabs->setTabText(2, tr("Tasks"));
        m_tabs->setTabText(3, tr("History"));
        m_tabs->setTabToolTip(3, tr("The job's runs: how each ended and what it wrote"));
    });
    layout->addWidget(m_tabs, 1);

    m_connectionNote = new QLabel(this);
    m_connectionNote->setObjectName(QStringLiteral("labelSubmitNote"));
    m_connectionNote->setStyleSheet(QStringLiteral("color:#a00"));
    m_connectionNote->setWordWrap(true);
    layout->addWidget(m_connectionNote);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_submit =
        button(QStringLiteral("pushButtonSubmitJob"), ThemeIcon::get(QStringLiteral("document-send"), QString()), this);
    m_cancel =
        button(QStringLiteral("pushButtonCancelJob"), ThemeIcon::get(QStringLiteral("dialog-cancel"), QString()), this);
    onLanguage([this] {
        m_submit->setText(tr("Submit"));
        ControlText::describe(m_submit, tr("Submit the job (Ctrl+S)"));
        m_cancel->setText(tr("Cancel"));
        ControlText::describe(m_cancel, tr("Cancel editing (Esc)"));
    });
    buttons->addWidget(m_submit);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    // Enter presses the focused button, else Submit.
    m_submit->setDefault(true);
    // With autoDefault, Cancel takes the default role while it has focus, so Enter on it cancels.
    m_cancel->setAutoDefault(true);

    // Ctrl+S and Ctrl with either Enter key all submit. The lambda checks Submit's enabled state,
    // so no shortcut gets past the connection check in updateSubmit().
    for (const QKeySequence &keys : {QKeySequence(Qt::CTRL | Qt::Key_S), QKeySequence(Qt::CTRL | Qt::Key_Return),
                                     QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        // Wherever the focus is in the window (the log, the usage dock) while the editor
        // shows; a hidden editor takes no keys.
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, m_submit, [this] {
            if (m_submit->isEnabled())
                on_pushButtonSubmitJob_clicked();
        });
    }
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    // Esc runs cancel(), which may ask before discarding, wherever the focus is in the window.
    connect(escape, &QShortcut::activated, this, &JobEditorPage::on_pushButtonCancelJob_clicked);
    connect(m_name, &QLineEdit::textChanged, this, &JobEditorPage::updateSubmit);
    auto *undo = new QShortcut(QKeySequence::Undo, this);
    // Ctrl+Z works only while focus is on this page or its children, unlike the window-wide Submit
    // and Esc shortcuts.
    undo->setContext(Qt::WidgetWithChildrenShortcut);
    connect(undo, &QShortcut::activated, this, &JobEditorPage::undoRemove);
    // Toggling the order switch or moving the current row in either list recomputes the buttons of
    // both tabs.
    connect(m_inOrder, &QCheckBox::toggled, this, &JobEditorPage::updateButtons);
    for (QTreeWidget *tree : {m_triggers, m_tasks})
        connect(tree, &QTreeWidget::currentItemChanged, this, &JobEditorPage::updateButtons);

    // Tab moves from the name to the tabs, then to Submit and Cancel.
    setTabOrder(m_name, m_tabs);
    setTabOrder(m_tabs, m_submit);
    setTabOrder(m_submit, m_cancel);
}

bool JobEditorPage::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses yield a key; for every other event key is 0 and nothing below matches.
    const int key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent *>(event)->key() : 0;
    // Delete acts even with no current row, since removeItem returns quietly on row -1.
    if (key == Qt::Key_Delete) {
        if (watched == m_triggers) {
            on_buttonRemoveTrigger_clicked();
            return true;
        }
        if (watched == m_tasks) {
            on_buttonRemoveTask_clicked();
            return true;
        }
    }
    // Enter on a row opens it, as a double click does; it must not submit the job.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (watched == m_triggers || watched == m_tasks) &&
        static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
        if (watched == m_triggers)
            on_buttonEditTrigger_clicked();
        else
            on_buttonEditTask_clicked();
        // The event is consumed, so the page's keyPressEvent never sees this Enter and does not
        // submit.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void JobEditorPage::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad flag is masked out so both Enter keys count. An Enter that reaches the page
    // unhandled submits while a job is open, and it is swallowed even when Submit is disabled.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && m_editMode != Closed) {
        if (m_submit->isEnabled())
            on_pushButtonSubmitJob_clicked();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void JobEditorPage::reset()
{
    // Clears the widgets and the removal history, so earlier removals can no longer be undone. The
    // mode, the edited job and the baseline stay; open() sets them right after.
    m_triggers->clear();
    m_tasks->clear();
    m_name->clear();
    m_enabled->setChecked(true);
    m_inOrder->setChecked(false);
    m_failure->clear();
    m_tabs->setCurrentIndex(0);
    m_history.clear();
}

void JobEditorPage::setServer(const QString &server)
{
    // An empty server means not connected; updateSubmit compares it with the server the job was
    // opened from.
    m_server = server;
    updateSubmit();
}

void JobEditorPage::updateSubmit()
{
    QString note;
    if (m_editMode != Closed) {
        // Cases with the page open: with no server and no origin, the note is the plain
        // not-connected one, and with no server but opened from A, it names A. Connected to B
        // after opening from A, it asks to reconnect to A. Connected to A, there is no note, and
        // only then is Submit enabled.
        if (m_server.isEmpty() && m_openedFrom.isEmpty())
            note = tr("Not connected: the job can be submitted once connected.");
        else if (m_server.isEmpty())
            note = tr("Not connected: the job can be submitted once the connection to %1 is back.").arg(m_openedFrom);
        else if (m_server != m_openedFrom)
            note = tr("This job was opened from %1; connect to it again to submit.").arg(m_openedFrom);
    }
    m_connectionNote->setText(note);
    m_connectionNote->setVisible(!note.isEmpty());
    // The history is asked of the server the job came from, and of no other.
    m_historyTab->setConnected(!m_server.isEmpty() && m_server == m_openedFrom);
    m_submit->setEnabled(m_editMode != Closed && note.isEmpty());
}

void JobEditorPage::onLanguage(std::function<void()> apply)
{
    // Runs once straight away so the widgets have texts from the start, then is kept for
    // changeEvent.
    apply();
    m_texts.append(std::move(apply));
}

void JobEditorPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        // The stored text setters run again, then the derived texts: the heading, the note, the
        // button states, and the tree rows, which refill() rebuilds from the job.
        for (const std::function<void()> &apply : std::as_const(m_texts))
            apply();
        updateHeading();
        updateSubmit();
        updateButtons();
        refill(JobData::Triggers);
        refill(JobData::Tasks);
    }
    QWidget::changeEvent(event);
}

void JobEditorPage::updateHeading()
{
    // Editing shows the name as loaded into m_editedJob, not as typed, with a placeholder when
    // that name is empty.
    m_heading->setText(m_editMode == Closed           ? tr("Job Settings")
                       : m_editMode == Creating       ? tr("New job")
                       : m_editedJob.name().isEmpty() ? tr("Job without a name")
                                                      : m_editedJob.name());
}

void JobEditorPage::updateButtons()
{
    // ItemListTab ignores the order flag for triggers; tasks get the switch's state.
    m_triggerTab->updateButtons(m_history.canUndo(JobData::Triggers), true);
    m_taskTab->updateButtons(m_history.canUndo(JobData::Tasks), m_inOrder->isChecked());
}

bool JobEditorPage::ask(const QString &title, const QString &text)
{
    // When set, m_question answers instead of the box; otherwise only Yes counts as yes.
    if (m_question)
        return m_question(title, text);
    return QMessageBox::question(this, title, text) == QMessageBox::Yes;
}

bool JobEditorPage::confirmDiscard(const QString &text)
{
    // An unmodified job needs no question, and a Closed page is never modified.
    if (!isModified())
        return true;
    // An empty text, as cancel() passes, picks the generic question.
    const QString question = text.isEmpty() ? tr("Discard the changes to this job?") : text;
    if (m_discardQuestion)
        return m_discardQuestion(question);
    return DiscardBox::ask(this, question);
}

int JobEditorPage::run(QDialog *dialog)
{
    // The result code comes from m_runDialog when it is set, else from the dialog's modal loop.
    return m_runDialog ? m_runDialog(dialog) : dialog->exec();
}

void JobEditorPage::writeSwitches(JobData &job) const
{
    // The name is trimmed, so surrounding spaces never reach the document; Submit checks the same
    // trimmed text for emptiness.
    job.setName(m_name->text().trimmed());
    job.setMainValue(QStringLiteral("RunTasksInOrder"), m_inOrder->isChecked());
    job.setMainValue(QStringLiteral("Enabled"), m_enabled->isChecked());
    m_failure->write(job);
}

void JobEditorPage::readSwitches(const JobData &job)
{
    // A key missing from the job's main values reads as true, so a job without Enabled or
    // RunTasksInOrder opens with both boxes checked.
    const auto truth = [&job](const char *key) {
        const QVariant value = job.main().value(QLatin1String(key));
        return !value.isValid() || JobData::truthOf(value);
    };
    m_name->setText(job.name());
    m_enabled->setChecked(truth("Enabled"));
    m_inOrder->setChecked(truth("RunTasksInOrder"));
    m_failure->load(job);
}

JobData JobEditorPage::currentJob() const
{
    // Starts from the edited job, with its triggers and tasks, and lays the widget values over it,
    // so the result is what Submit would send.
    JobData job = m_editedJob;
    writeSwitches(job);
    return job;
}

bool JobEditorPage::isModified() const
{
    // Whole XML texts are compared, so a change to the name, a switch, a trigger or a task all
    // count. openDraft clears the baseline so that the comparison reports a change.
    return m_editMode != Closed && currentJob().toXml() != m_baseline;
}

void JobEditorPage::open(const JobData &job, EditMode mode)
{
    // Order matters: reset, then job and mode, then origin, lists and switches, and only then the
    // baseline, so loading never counts as a change.
    reset();
    m_editedJob = job;
    m_editMode = mode;
    // The server at open time becomes the job's origin, and updateSubmit later requires that same
    // server for Submit.
    m_openedFrom = m_server;
    // A job being made has no history yet; one being edited has it under its saved name.
    m_historyTab->setJob(mode == Editing ? job.name() : QString());
    refill(JobData::Tasks);
    refill(JobData::Triggers);
    // A new job keeps the switch defaults that reset() set.
    if (mode == Editing)
        readSwitches(job);
    updateHeading();
    m_baseline = currentJob().toXml();
    // The first row of each non-empty list becomes current, so Edit and Remove work at once.
    for (QTreeWidget *tree : {m_triggers, m_tasks}) {
        if (tree->topLevelItemCount() > 0)
            tree->setCurrentItem(tree->topLevelItem(0));
    }
    updateSubmit();
    updateButtons();
    // Emitted once the state is complete, so a handler can read editMode(), editedJob() and
    // openedFrom().
    emit opened();
    // Only now is the page shown: the caret goes where the user starts.
    m_name->setFocus(Qt::OtherFocusReason);
}

void JobEditorPage::showHistory()
{
    m_tabs->setCurrentWidget(m_historyTab);
}

bool JobEditorPage::createJob()
{
    if (!confirmDiscard(tr("The open job has changes that were not submitted. Discard them?")))
        return false;
    open(JobData(), Creating);
    return true;
}

bool JobEditorPage::beginEditJob(const EditResponse &answer)
{
    // No job in the answer means the service no longer has it; the status line says so for five
    // seconds.
    if (!answer.job) {
        emit statusMessage(tr("The job no longer exists on the server."), 5000);
        return false;
    }
    if (!confirmDiscard(tr("The open job has changes that were not submitted. Discard them and open \"%1\"?")
                            .arg(answer.job->name)))
        return false;
    JobData job;
    job.fromDocument(*answer.job);
    open(job, Editing);
    // A task index from the answer selects that row on the Tasks tab (index 2) and then opens its
    // dialog; an index outside the list is ignored.
    if (answer.task >= 0 && answer.task < m_tasks->topLevelItemCount()) {
        m_tasks->setCurrentItem(m_tasks->topLevelItem(answer.task));
        m_tabs->setCurrentIndex(2);
        m_tasks->setFocus(Qt::OtherFocusReason);
        // Not from inside the answer's dispatch: a modal loop there would run in the
        // connection's read notification.
        const int row = answer.task;
        QTimer::singleShot(0, this, [this, row] {
            // The page may have closed before the timer fires; editTask checks the row again as
            // well.
            if (m_editMode != Closed)
                editTask(row);
        });
    }
    return true;
}

bool JobEditorPage::openDraft(const JobData &job, const QString &oldName, const QString &server)
{
    if (!confirmDiscard(tr("The open job has changes that were not submitted. Discard them?")))
        return false;
    JobData opened = job;
    // A null oldName opens the draft as a new job. A non-null one, even an empty one, opens it as
    // an edit of the job saved under that name, which Submit then sends as the old name.
    if (!oldName.isNull())
        opened.setName(oldName);
    open(opened, oldName.isNull() ? Creating : Editing);
    // The switches and the typed name come from the draft, also for a new job, where open() alone
    // would leave the defaults.
    readSwitches(job);
    // The draft's own origin wins over the current server, so Submit waits for that server.
    if (!server.isEmpty())
        m_openedFrom = server;
    // Nothing of it was submitted: all of it counts as changed.
    m_baseline.clear();
    // These run again because the origin changed after open().
    updateSubmit();
    updateButtons();
    return true;
}

bool JobEditorPage::cancel()
{
    // An already closed page has nothing to ask, and closed() is not emitted again.
    if (m_editMode == Closed)
        return true;
    if (!confirmDiscard())
        return false;
    // The widgets keep their contents; only the mode and the edited job are dropped.
    m_editMode = Closed;
    m_editedJob = JobData();
    emit closed();
    return true;
}

void JobEditorPage::refill(JobData::ItemList list, int currentRow)
{
    QTreeWidget *tree = list == JobData::Triggers ? m_triggers : m_tasks;
    // The tree is rebuilt from the job, and the wanted row becomes current only when it exists.
    m_editedJob.fillTree(list, tree);
    if (currentRow >= 0 && currentRow < tree->topLevelItemCount())
        tree->setCurrentItem(tree->topLevelItem(currentRow));
    updateButtons();
}

void JobEditorPage::on_buttonCreateTrigger_clicked()
{
    DialogTrigger dialog(this);
    dialog.setProcessNames(m_processNames);
    if (run(&dialog) != QDialog::Accepted)
        return;
    m_editedJob.addTrigger(dialog.map());
    // The new trigger is appended, so the last row becomes current.
    refill(JobData::Triggers, m_editedJob.count(JobData::Triggers) - 1);
}

void JobEditorPage::on_buttonEditTrigger_clicked()
{
    editTrigger(m_triggers->indexOfTopLevelItem(m_triggers->currentItem()));
}

void JobEditorPage::on_treeWidgetTriggers_doubleClicked(const QModelIndex &index)
{
    editTrigger(index.row());
}

void JobEditorPage::editTrigger(int row)
{
    // This guards the button path, where no current row gives -1, as well as the double-click and
    // timer paths.
    if (row < 0 || row >= m_editedJob.count(JobData::Triggers))
        return;
    DialogTrigger dialog(this);
    dialog.setProcessNames(m_processNames);
    // setMap refuses an item the dialog cannot show, and the item stays unchanged in the job.
    if (!dialog.setMap(m_editedJob.itemAt(JobData::Triggers, row))) {
        emit statusMessage(tr("This kind of trigger cannot be edited here."), 3000);
        return;
    }
    if (run(&dialog) != QDialog::Accepted)
        return;
    // Replacing in place keeps the trigger's position, and the same row stays current.
    m_editedJob.replaceAt(JobData::Triggers, row, dialog.map());
    refill(JobData::Triggers, row);
}

void JobEditorPage::removeItem(JobData::ItemList list)
{
    QTreeWidget *tree = list == JobData::Triggers ? m_triggers : m_tasks;
    const int row = tree->indexOfTopLevelItem(tree->currentItem());
    if (row < 0)
        return;
    // The removal history takes the item out of the job and remembers where it was, for undo.
    m_history.remove(m_editedJob, list, row);
    tree->setCurrentItem(nullptr);
    // The next row takes the removed one's place. Removing row 2 of three leaves two rows and
    // selects row 1. An emptied list gives row 0, which is out of range, so nothing is selected.
    refill(list, qMax(0, qMin(row, m_editedJob.count(list) - 1)));
    emit statusMessage(list == JobData::Triggers ? tr("Trigger removed; Ctrl+Z brings it back.")
                                                 : tr("Task removed; Ctrl+Z brings it back."),
                       5000);
}

void JobEditorPage::restore(std::optional<JobData::ItemList> list)
{
    if (m_editMode == Closed)
        return;
    // With no list given, as from Ctrl+Z, the history picks the removal to undo; the Undo buttons
    // name their own list.
    const std::optional<RemovalHistory::Removal> removal = m_history.undo(m_editedJob, list);
    if (!removal)
        return;
    // The tab of the list that got the item back comes to the front, with the item's old row
    // current.
    m_tabs->setCurrentIndex(removal->list == JobData::Triggers ? 1 : 2);
    refill(removal->list, removal->row);
}

void JobEditorPage::undoRemove()
{
    restore(std::nullopt);
}

void JobEditorPage::on_buttonUndoTrigger_clicked()
{
    restore(JobData::Triggers);
}

void JobEditorPage::on_buttonUndoTask_clicked()
{
    restore(JobData::Tasks);
}

void JobEditorPage::on_buttonRemoveTrigger_clicked()
{
    removeItem(JobData::Triggers);
}

void JobEditorPage::on_buttonCreateTask_clicked()
{
    DialogTask dialog(this);
    dialog.setProcessNames(m_processNames);
    dialog.setServiceAccount(m_serviceAccount);
    if (run(&dialog) != QDialog::Accepted)
        return;
    m_editedJob.addTask(dialog.map());
    refill(JobData::Tasks, m_editedJob.count(JobData::Tasks) - 1);
}

void JobEditorPage::on_buttonEditTask_clicked()
{
    editTask(m_tasks->indexOfTopLevelItem(m_tasks->currentItem()));
}

void JobEditorPage::on_treeWidgetTasks_doubleClicked(const QModelIndex &index)
{
    editTask(index.row());
}

void JobEditorPage::editTask(int row)
{
    if (row < 0 || row >= m_editedJob.count(JobData::Tasks))
        return;
    DialogTask dialog(this);
    dialog.setProcessNames(m_processNames);
    dialog.setServiceAccount(m_serviceAccount);
    if (!dialog.setMap(m_editedJob.itemAt(JobData::Tasks, row))) {
        emit statusMessage(tr("This kind of task cannot be edited here."), 3000);
        return;
    }
    if (run(&dialog) != QDialog::Accepted)
        return;
    m_editedJob.replaceAt(JobData::Tasks, row, dialog.map());
    refill(JobData::Tasks, row);
}

void JobEditorPage::on_buttonRemoveTask_clicked()
{
    removeItem(JobData::Tasks);
}

void JobEditorPage::on_toolButtonUp_clicked()
{
    const int row = m_tasks->indexOfTopLevelItem(m_tasks->currentItem());
    // The first row cannot move up, and the same test catches -1 for no current row.
    if (row <= 0)
        return;
    m_editedJob.moveTaskUp(row);
    // The moved task stays current in its new row.
    refill(JobData::Tasks, row - 1);
}

void JobEditorPage::on_toolButtonDown_clicked()
{
    const int row = m_tasks->indexOfTopLevelItem(m_tasks->currentItem());
    // Neither the last row nor a missing one can move down.
    if (row < 0 || row >= m_editedJob.count(JobData::Tasks) - 1)
        return;
    m_editedJob.moveTaskDown(row);
    refill(JobData::Tasks, row + 1);
}

void JobEditorPage::on_pushButtonSubmitJob_clicked()
{
    // The check is repeated because this slot is also reached from the shortcuts and the Enter
    // paths. A disabled Submit means the page is closed or not on its origin server.
    if (m_editMode == Closed || !m_submit->isEnabled())
        return;
    // An empty or blank name stops here with a two-second hint and the caret in the name field,
    // and the page stays open.
    if (m_name->text().trimmed().isEmpty()) {
        emit statusMessage(tr("Please enter a job name"), 2000);
        m_name->setFocus();
        return;
    }
    // This is the name the job was opened with, not the typed one. replaceRequested carries it
    // beside the document, whose name may be new.
    const QString oldName = m_editedJob.name();
    // This applies only to edits, and only when m_isRunning is set: a job with a running task
    // needs a yes before it is replaced.
    if (m_editMode == Editing && m_isRunning && m_isRunning(oldName) &&
        !ask(tr("Job editor"), tr("A task of \"%1\" is running. Submitting replaces the job and ends the programs "
                                  "its tasks run. Submit anyway?")
                                   .arg(oldName)))
        return;
    JobData job = currentJob();
    const JobDocument document = job.toDocument();
    if (m_editMode == Editing)
        emit replaceRequested(document, oldName);
    else
        emit createRequested(document);
    // The page closes as soon as the request is emitted; it does not wait for the service's
    // answer.
    m_editMode = Closed;
    m_editedJob = JobData();
    emit closed();
}

void JobEditorPage::on_pushButtonCancelJob_clicked()
{
    // The result is dropped, since a refused discard simply leaves the page open.
    cancel();
}
