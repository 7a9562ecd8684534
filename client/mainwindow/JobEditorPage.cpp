#include "mainwindow/JobEditorPage.h"

#include "app/ThemeIcon.h"
#include "dialogs/DialogTask.h"
#include "dialogs/DialogTrigger.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

void describe(QWidget *widget, const QString &text)
{
    widget->setAccessibleName(text);
    widget->setToolTip(text);
}

QPushButton *button(const QString &name, const QString &text, const QString &description, const QIcon &icon,
                    QWidget *parent)
{
    auto *button = new QPushButton(icon, text, parent);
    button->setObjectName(name);
    describe(button, description);
    return button;
}

} // namespace

JobEditorPage::JobEditorPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("jobEditorPage"));
    buildWidgets();
    QMetaObject::connectSlotsByName(this);
    reset();
}

void JobEditorPage::buildWidgets()
{
    auto *layout = new QVBoxLayout(this);

    auto *heading = new QHBoxLayout;
    auto *picture = new QLabel(this);
    picture->setPixmap(QIcon(QStringLiteral(":/img/job.svg")).pixmap(32, 32));
    auto *title = new QLabel(tr("Job Settings"), this);
    title->setObjectName(QStringLiteral("labelActionMode_4"));
    title->setStyleSheet(QStringLiteral("font:bold 10pt;color:#888"));
    heading->addWidget(picture);
    heading->addWidget(title, 1);
    layout->addLayout(heading);

    auto *nameRow = new QHBoxLayout;
    auto *nameLabel = new QLabel(tr("Name"), this);
    nameLabel->setObjectName(QStringLiteral("label_3"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("lineEditJobName"));
    m_name->setMinimumHeight(26);
    m_name->setMaximumWidth(512);
    m_name->setStyleSheet(QStringLiteral("font:bold 9pt"));
    // A name travels as an attribute; control characters cannot.
    m_name->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^\\x00-\\x1f\\x7f]*")), m_name));
    describe(m_name, tr("Name of the job"));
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
    m_enabled = new QCheckBox(tr("Enabled"), main);
    m_enabled->setObjectName(QStringLiteral("checkBoxJobEnabled"));
    m_enabled->setStyleSheet(QStringLiteral("color:#733"));
    describe(m_enabled, tr("Job enabled"));
    m_inOrder = new QCheckBox(tr("Perform tasks in order"), main);
    m_inOrder->setObjectName(QStringLiteral("checkBoxDoTasksInOrder"));
    describe(m_inOrder, tr("Perform tasks in order"));
    mainLayout->addWidget(m_enabled);
    mainLayout->addWidget(m_inOrder);
    mainLayout->addStretch(1);
    m_tabs->addTab(main, ThemeIcon::get(QStringLiteral("document-properties"), QStringLiteral(":/img/job.small.svg")),
                   tr("Main"));
    m_tabs->addTab(
        makeItemTab(QStringLiteral("Trigger"), m_triggers, QStringLiteral("treeWidgetTriggers"), tr("Trigger")),
        QIcon(QStringLiteral(":/img/triggers/countdown.svg")), tr("Triggers"));
    m_tabs->addTab(makeItemTab(QStringLiteral("Task"), m_tasks, QStringLiteral("treeWidgetTasks"), tr("Task")),
                   QIcon(QStringLiteral(":/img/tasks/run-file.svg")), tr("Tasks"));
    layout->addWidget(m_tabs, 1);

    m_connectionNote = new QLabel(this);
    m_connectionNote->setObjectName(QStringLiteral("labelSubmitNote"));
    m_connectionNote->setStyleSheet(QStringLiteral("color:#a00"));
    m_connectionNote->setWordWrap(true);
    layout->addWidget(m_connectionNote);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_submit = button(QStringLiteral("pushButtonSubmitJob"), tr("Submit"), tr("Submit the job (Ctrl+S)"),
                      ThemeIcon::get(QStringLiteral("document-send"), QString()), this);
    m_cancel = button(QStringLiteral("pushButtonCancelJob"), tr("Cancel"), tr("Cancel editing (Esc)"),
                      ThemeIcon::get(QStringLiteral("dialog-cancel"), QString()), this);
    buttons->addWidget(m_submit);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    for (const QKeySequence &keys : {QKeySequence(Qt::CTRL | Qt::Key_S), QKeySequence(Qt::CTRL | Qt::Key_Return),
                                     QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, m_submit, [this] {
            if (m_submit->isEnabled())
                on_pushButtonSubmitJob_clicked();
        });
    }
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &JobEditorPage::on_pushButtonCancelJob_clicked);
    connect(m_name, &QLineEdit::textChanged, this, &JobEditorPage::updateSubmit);

    setTabOrder(m_name, m_tabs);
    setTabOrder(m_tabs, m_submit);
    setTabOrder(m_submit, m_cancel);
}

QWidget *JobEditorPage::makeItemTab(const QString &kind, QTreeWidget *&tree, const QString &treeName,
                                    const QString &column)
{
    auto *tab = new QWidget(m_tabs);
    auto *layout = new QGridLayout(tab);
    const bool tasks = kind == QLatin1String("Task");
    auto *create = button(QStringLiteral("buttonCreate") + kind, tr("Create"),
                          tasks ? tr("Create a task") : tr("Create a trigger"),
                          ThemeIcon::get(QStringLiteral("list-add"), QStringLiteral(":/img/main/add-20.svg")), tab);
    auto *remove = button(QStringLiteral("buttonRemove") + kind, tr("Remove"),
                          tasks ? tr("Remove the task (Delete)") : tr("Remove the trigger (Delete)"),
                          ThemeIcon::get(QStringLiteral("list-remove"), QStringLiteral(":/img/main/del-28.svg")), tab);
    auto *edit =
        button(QStringLiteral("buttonEdit") + kind, tr("Edit"), tasks ? tr("Edit the task") : tr("Edit the trigger"),
               ThemeIcon::get(QStringLiteral("document-edit"), QStringLiteral(":/img/main/edit-28.svg")), tab);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(create);
    buttons->addWidget(remove);
    buttons->addWidget(edit);
    buttons->addStretch(1);
    layout->addLayout(buttons, 0, 0);

    tree = new QTreeWidget(tab);
    tree->setObjectName(treeName);
    tree->setColumnCount(3);
    tree->setHeaderLabels({tr("Status"), column, tr("Summary")});
    tree->setIconSize(QSize(24, 24));
    tree->setRootIsDecorated(false);
    tree->header()->setMinimumSectionSize(24);
    tree->installEventFilter(this);
    describe(tree, tasks ? tr("Tasks of the job") : tr("Triggers of the job"));
    layout->addWidget(tree, 1, 0);

    if (tasks) {
        auto *arrows = new QVBoxLayout;
        for (const auto &[name, theme, picture, text] :
             {std::tuple{"toolButtonUp", "go-up", ":/img/arrow-up.svg", tr("Move the task up")},
              std::tuple{"toolButtonDown", "go-down", ":/img/arrow-down.svg", tr("Move the task down")}}) {
            auto *arrow = new QToolButton(tab);
            arrow->setObjectName(QLatin1String(name));
            arrow->setIcon(ThemeIcon::get(QLatin1String(theme), QLatin1String(picture)));
            arrow->setStatusTip(tr("Set task order"));
            describe(arrow, text);
            arrows->addWidget(arrow);
        }
        arrows->addStretch(1);
        layout->addLayout(arrows, 1, 1);
    }
    return tab;
}

bool JobEditorPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        if (watched == m_triggers) {
            on_buttonRemoveTrigger_clicked();
            return true;
        }
        if (watched == m_tasks) {
            on_buttonRemoveTask_clicked();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void JobEditorPage::reset()
{
    m_triggers->clear();
    m_tasks->clear();
    m_name->clear();
    m_enabled->setChecked(true);
    m_inOrder->setChecked(false);
    m_tabs->setCurrentIndex(0);
    m_cancel->setFocus();
}

void JobEditorPage::setServer(const QString &server)
{
    m_server = server;
    updateSubmit();
}

void JobEditorPage::updateSubmit()
{
    QString note;
    if (m_editMode != Closed) {
        if (m_server.isEmpty() && m_openedFrom.isEmpty())
            note = tr("Not connected: the job can be submitted once connected.");
        else if (m_server.isEmpty())
            note = tr("Not connected: the job can be submitted once the connection to %1 is back.").arg(m_openedFrom);
        else if (m_server != m_openedFrom)
            note = tr("This job was opened from %1; connect to it again to submit.").arg(m_openedFrom);
    }
    m_connectionNote->setText(note);
    m_connectionNote->setVisible(!note.isEmpty());
    m_submit->setEnabled(m_editMode != Closed && note.isEmpty());
}

bool JobEditorPage::ask(const QString &title, const QString &text)
{
    if (m_question)
        return m_question(title, text);
    return QMessageBox::question(this, title, text) == QMessageBox::Yes;
}

int JobEditorPage::run(QDialog *dialog)
{
    return m_runDialog ? m_runDialog(dialog) : dialog->exec();
}

void JobEditorPage::writeSwitches(JobData &job) const
{
    job.setName(m_name->text().trimmed());
    job.setMainValue(QStringLiteral("RunTasksInOrder"), m_inOrder->isChecked());
    job.setMainValue(QStringLiteral("Enabled"), m_enabled->isChecked());
}

JobData JobEditorPage::currentJob() const
{
    JobData job = m_editedJob;
    writeSwitches(job);
    return job;
}

bool JobEditorPage::isModified() const
{
    return m_editMode != Closed && currentJob().toXml() != m_baseline;
}

void JobEditorPage::open(const JobData &job, EditMode mode)
{
    reset();
    m_editedJob = job;
    m_editMode = mode;
    m_openedFrom = m_server;
    refill(JobData::Tasks);
    refill(JobData::Triggers);
    if (mode == Editing) {
        const QVariantMap &main = job.main();
        const auto truth = [&main](const char *key) {
            const QVariant value = main.value(QLatin1String(key));
            return !value.isValid() || JobData::truthOf(value);
        };
        m_enabled->setChecked(truth("Enabled"));
        m_inOrder->setChecked(truth("RunTasksInOrder"));
        m_name->setText(job.name());
    }
    m_baseline = currentJob().toXml();
    updateSubmit();
    emit opened();
}

bool JobEditorPage::createJob()
{
    if (isModified() && !ask(tr("Job editor"), tr("The open job has changes that were not submitted. Discard them?")))
        return false;
    open(JobData(), Creating);
    return true;
}

bool JobEditorPage::beginEditJob(const EditResponse &answer)
{
    if (!answer.job) {
        emit statusMessage(tr("The job no longer exists on the server."), 5000);
        return false;
    }
    if (isModified() &&
        !ask(tr("Job editor"), tr("The open job has changes that were not submitted. Discard them and open "
                                  "\"%1\"?")
                                   .arg(answer.job->name)))
        return false;
    JobData job;
    job.fromDocument(*answer.job);
    open(job, Editing);
    if (answer.task >= 0 && answer.task < m_tasks->topLevelItemCount()) {
        m_tasks->setCurrentItem(m_tasks->topLevelItem(answer.task));
        m_tabs->setCurrentIndex(2);
        // Not from inside the answer's dispatch: a modal loop there would run in the
        // connection's read notification.
        const int row = answer.task;
        QTimer::singleShot(0, this, [this, row] {
            if (m_editMode != Closed)
                editTask(row);
        });
    }
    return true;
}

bool JobEditorPage::cancel()
{
    if (m_editMode == Closed)
        return true;
    if (isModified() && !ask(tr("Job editor"), tr("Discard the changes to this job?")))
        return false;
    m_editMode = Closed;
    m_editedJob = JobData();
    emit closed();
    return true;
}

void JobEditorPage::refill(JobData::ItemList list, int currentRow)
{
    QTreeWidget *tree = list == JobData::Triggers ? m_triggers : m_tasks;
    m_editedJob.fillTree(list, tree);
    if (currentRow >= 0 && currentRow < tree->topLevelItemCount())
        tree->setCurrentItem(tree->topLevelItem(currentRow));
}

void JobEditorPage::on_buttonCreateTrigger_clicked()
{
    DialogTrigger dialog(this);
    dialog.setProcessNames(m_processNames);
    if (run(&dialog) != QDialog::Accepted)
        return;
    m_editedJob.addTrigger(dialog.map());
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
    if (row < 0 || row >= m_editedJob.count(JobData::Triggers))
        return;
    DialogTrigger dialog(this);
    dialog.setProcessNames(m_processNames);
    if (!dialog.setMap(m_editedJob.itemAt(JobData::Triggers, row))) {
        emit statusMessage(tr("This kind of trigger cannot be edited here."), 3000);
        return;
    }
    if (run(&dialog) != QDialog::Accepted)
        return;
    m_editedJob.replaceAt(JobData::Triggers, row, dialog.map());
    refill(JobData::Triggers, row);
}

void JobEditorPage::removeItem(JobData::ItemList list)
{
    QTreeWidget *tree = list == JobData::Triggers ? m_triggers : m_tasks;
    const int row = tree->indexOfTopLevelItem(tree->currentItem());
    if (row < 0)
        return;
    if (list == JobData::Triggers)
        m_editedJob.removeTrigger(row);
    else
        m_editedJob.removeTask(row);
    tree->setCurrentItem(nullptr);
    refill(list, qMax(0, qMin(row, m_editedJob.count(list) - 1)));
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
    if (row <= 0)
        return;
    m_editedJob.moveTaskUp(row);
    refill(JobData::Tasks, row - 1);
}

void JobEditorPage::on_toolButtonDown_clicked()
{
    const int row = m_tasks->indexOfTopLevelItem(m_tasks->currentItem());
    if (row < 0 || row >= m_editedJob.count(JobData::Tasks) - 1)
        return;
    m_editedJob.moveTaskDown(row);
    refill(JobData::Tasks, row + 1);
}

void JobEditorPage::on_pushButtonSubmitJob_clicked()
{
    if (m_editMode == Closed || !m_submit->isEnabled())
        return;
    if (m_name->text().trimmed().isEmpty()) {
        emit statusMessage(tr("Please enter a job name"), 2000);
        m_name->setFocus();
        return;
    }
    const QString oldName = m_editedJob.name();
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
    m_editMode = Closed;
    m_editedJob = JobData();
    emit closed();
}

void JobEditorPage::on_pushButtonCancelJob_clicked()
{
    cancel();
}
