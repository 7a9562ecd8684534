/*
 * Drives JobEditorPage through its flows without real user input. init installs callbacks that
 * record each question and answer it with m_answer, pass every dialog through m_fill, and spy on
 * the create, replace, closed and status signals. Each test opens a job with createJob or
 * beginEditJob, changes widgets found by object name, then calls the page's slots or sends keys,
 * and checks the signals and the JobDocument they carry. The page is rebuilt for every test in
 * init and destroyed in cleanup after its spies. Tests that need focus or shortcuts put the page
 * in a real top-level window and wait for it to become active.
 */
#include "DialogValues.h"

#include "mainwindow/JobEditorPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <memory>

namespace {

// Tasks are not run in order, Main holds a field the editor has no control for, and there are
// three triggers and three tasks of different types; several tests index these lists by position,
// so reordering them changes their expectations.
const char *const kJob = "<Job Name='Backup'><Main><RunTasksInOrder>false</RunTasksInOrder><Custom>x</Custom></Main>"
                         "<TriggerList><Trigger Type='Countdown'><Minutes>5</Minutes><Enabled>true</Enabled></Trigger>"
                         "<Trigger Type='CpuUsage'><ThresholdMark>90</ThresholdMark></Trigger>"
                         "<Trigger Type='NetUsage'><ThresholdMark>10</ThresholdMark></Trigger></TriggerList>"
                         "<TaskList><Task Type='Standby'><Enabled>true</Enabled></Task>"
                         "<Task Type='Restart'><Delay>30</Delay></Task>"
                         "<Task Type='RunProgram'><Path>/bin/true</Path></Task></TaskList></Job>";

// task is the index of the task whose dialog the editor opens afterwards, as
// editWithTaskOpensItsDialogLater shows with 2; the default -1 is used when a test opens no
// dialog.
EditResponse editAnswer(const char *job, int task = -1)
{
    EditResponse answer;
    answer.task = task;
    answer.job = JobDocument::parse(QLatin1String(job));
    return answer;
}

// Reduces items to their type names in order, so whole lists can be compared in one QCOMPARE.
QStringList types(const QList<JobDocument::Item> &items)
{
    QStringList result;
    for (const JobDocument::Item &item : items)
        result << item.type;
    return result;
}

} // namespace

// The job editor's flows, with the dialogs filled in and the questions answered by the test.
class TestJobEditor : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void createSendsCreate();
    void blankNameIsRefused();
    void editAndRenameSendsReplace();
    void reorderAndRemove();
    void cancelAsksOnlyWithChanges();
    void laterEditAnswerAsksFirst();
    void editWithTaskOpensItsDialogLater();
    void vanishedJobOpensNothing();
    void submitOnlyToTheServerItCameFrom();
    void runningJobIsReplacedOnlyWhenConfirmed();
    void newJobTakesTypingInTheName();
    void removalIsUndoneUntilSubmit_data();
    void removalIsUndoneUntilSubmit();
    void discardBoxKeepsEditingByDefault();
    void buttonsFollowTheLists();
    void failureSettings_data();
    void failureSettings();
    void keysWorkAnywhereInTheWindow_data();
    void keysWorkAnywhereInTheWindow();

private:
    // qFatal ends the process, so a renamed widget stops the run with its name printed instead of
    // crashing later on a null pointer.
    template <typename T> T *part(const char *name) const
    {
        T *found = m_page->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("the editor has no %s", name);
        return found;
    }

    std::unique_ptr<JobEditorPage> m_page;
    // Text of every question and discard question asked, in order; tests count it to tell whether
    // the editor asked.
    QStringList m_questions;
    // The answer both question callbacks return; true means go ahead or discard.
    bool m_answer = true;
    // Fills in each dialog the editor opens; rejects when not set.
    std::function<int(QDialog *)> m_fill;
    // Number of dialogs the editor has run, counted whether or not m_fill is set.
    int m_dialogs = 0;
    // Recreated in init for each new page and reset in cleanup before the page, so no spy outlives
    // the object it watches.
    std::unique_ptr<QSignalSpy> m_created;
    std::unique_ptr<QSignalSpy> m_replaced;
    std::unique_ptr<QSignalSpy> m_closed;
    std::unique_ptr<QSignalSpy> m_status;
    // Shows the page as the active window, so that focus and shortcuts work as for a user.
    void showActive();
};

void TestJobEditor::init()
{
    m_page = std::make_unique<JobEditorPage>();
    m_questions.clear();
    m_answer = true;
    m_fill = nullptr;
    m_dialogs = 0;
    // Only the question's second argument, its text, is recorded.
    m_page->setQuestion([this](const QString &, const QString &text) {
        m_questions << text;
        return m_answer;
    });
    m_page->setDiscardQuestion([this](const QString &text) {
        m_questions << text;
        return m_answer;
    });
    m_page->setDialogRunner([this](QDialog *dialog) {
        ++m_dialogs;
        // Without m_fill every dialog is rejected, so a test that expects no dialog cannot change
        // the job through one.
        return m_fill ? m_fill(dialog) : int(QDialog::Rejected);
    });
    // The server the opened jobs belong to; submitOnlyToTheServerItCameFrom switches it away and
    // back.
    m_page->setServer(QStringLiteral("server:1"));
    m_created = std::make_unique<QSignalSpy>(m_page.get(), &JobEditorPage::createRequested);
    m_replaced = std::make_unique<QSignalSpy>(m_page.get(), &JobEditorPage::replaceRequested);
    m_closed = std::make_unique<QSignalSpy>(m_page.get(), &JobEditorPage::closed);
    m_status = std::make_unique<QSignalSpy>(m_page.get(), &JobEditorPage::statusMessage);
}

void TestJobEditor::cleanup()
{
    m_created.reset();
    m_replaced.reset();
    m_closed.reset();
    m_status.reset();
    // The page goes last, after the spies on its signals.
    m_page.reset();
}

void TestJobEditor::createSendsCreate()
{
    QVERIFY(m_page->createJob());
    QCOMPARE(m_page->editMode(), int(JobEditorPage::Creating));
    // A new job starts with tasks not run in order, which is also what is sent.
    QVERIFY(!part<QCheckBox>("checkBoxDoTasksInOrder")->isChecked());
    // The surrounding blanks must be trimmed on submit.
    part<QLineEdit>("lineEditJobName")->setText(QStringLiteral("  Nightly  "));
    // One filler serves both dialogs: it sets whichever of the minutes box or the program path the
    // opened dialog has, then accepts.
    m_fill = [](QDialog *dialog) {
        if (auto *minutes = dialog->findChild<QSpinBox *>(QStringLiteral("spinBoxMin")))
            minutes->setValue(5);
        if (auto *path = dialog->findChild<QLineEdit *>(QStringLiteral("lineEditRunProgPath")))
            path->setText(QStringLiteral("/bin/true"));
        return int(QDialog::Accepted);
    };
    m_page->on_buttonCreateTrigger_clicked();
    m_page->on_buttonCreateTask_clicked();
    QCOMPARE(part<QTreeWidget>("treeWidgetTriggers")->topLevelItem(0)->text(2), QStringLiteral("Every 1 h 5 min"));
    m_page->on_pushButtonSubmitJob_clicked();

    QCOMPARE(m_created->size(), 1);
    QCOMPARE(m_replaced->size(), 0);
    const auto job = m_created->at(0).at(0).value<JobDocument>();
    QCOMPARE(job.name, QStringLiteral("Nightly"));
    QVERIFY(!job.hasOldName);
    QCOMPARE(job.main.value(QStringLiteral("RunTasksInOrder")), QStringLiteral("false"));
    QCOMPARE(types(job.triggers), QStringList{"Countdown"});
    QCOMPARE(job.triggers.at(0).fields.value(QStringLiteral("Minutes")), QStringLiteral("5"));
    QCOMPARE(types(job.tasks), QStringList{"RunProgram"});
    QCOMPARE(job.tasks.at(0).fields.value(QStringLiteral("Path")), QStringLiteral("/bin/true"));
    // A successful submit emits closed once and leaves the editor closed.
    QCOMPARE(m_closed->size(), 1);
    QCOMPARE(m_page->editMode(), int(JobEditorPage::Closed));
}

void TestJobEditor::blankNameIsRefused()
{
    m_page->createJob();
    // A name of only blanks counts as empty once trimmed.
    part<QLineEdit>("lineEditJobName")->setText(QStringLiteral("   "));
    m_page->on_pushButtonSubmitJob_clicked();
    QCOMPARE(m_created->size(), 0);
    QCOMPARE(m_closed->size(), 0);
    // The refusal is reported once through statusMessage, with the text as the first argument and
    // 2000 as the second, and nothing is closed.
    QCOMPARE(m_status->size(), 1);
    QCOMPARE(m_status->at(0).at(0).toString(), QStringLiteral("Please enter a job name"));
    QCOMPARE(m_status->at(0).at(1).toInt(), 2000);
}

void TestJobEditor::editAndRenameSendsReplace()
{
    QVERIFY(m_page->beginEditJob(editAnswer(kJob)));
    QCOMPARE(m_page->editMode(), int(JobEditorPage::Editing));
    QVERIFY(part<QCheckBox>("checkBoxJobEnabled")->isChecked()); // absent: true
    QVERIFY(!part<QCheckBox>("checkBoxDoTasksInOrder")->isChecked());
    QCOMPARE(part<QTreeWidget>("treeWidgetTriggers")->topLevelItemCount(), 3);
    // A freshly opened job is unmodified; changing the name makes it modified.
    QVERIFY(!m_page->isModified());
    part<QLineEdit>("lineEditJobName")->setText(QStringLiteral("Backup 2"));
    QVERIFY(m_page->isModified());
    m_page->on_pushButtonSubmitJob_clicked();
    QCOMPARE(m_replaced->size(), 1);
    const auto job = m_replaced->at(0).at(0).value<JobDocument>();
    QCOMPARE(job.name, QStringLiteral("Backup 2"));
    // The second argument is the name the job was opened under, although the document now carries
    // the new name.
    QCOMPARE(m_replaced->at(0).at(1).toString(), QStringLiteral("Backup"));
    // Fields the editor does not know go back as they came.
    QCOMPARE(job.main.value(QStringLiteral("Custom")), QStringLiteral("x"));
    // Tasks go back in their original order.
    QCOMPARE(types(job.tasks), (QStringList{"Standby", "Restart", "RunProgram"}));
}

void TestJobEditor::reorderAndRemove()
{
    m_page->beginEditJob(editAnswer(kJob));
    auto *tasks = part<QTreeWidget>("treeWidgetTasks");
    auto *triggers = part<QTreeWidget>("treeWidgetTriggers");

    tasks->setCurrentItem(tasks->topLevelItem(0));
    m_page->on_toolButtonUp_clicked(); // the first cannot go up
    // Down moves the current task and keeps it current, so repeated clicks walk Standby to the
    // end.
    m_page->on_toolButtonDown_clicked();
    QCOMPARE(tasks->indexOfTopLevelItem(tasks->currentItem()), 1);
    m_page->on_toolButtonDown_clicked();
    m_page->on_toolButtonDown_clicked(); // the last cannot go down
    QCOMPARE(tasks->indexOfTopLevelItem(tasks->currentItem()), 2);
    // currentJob follows the tree's new order: Standby went from first to last.
    QCOMPARE(types(m_page->currentJob().toDocument().tasks), (QStringList{"Restart", "RunProgram", "Standby"}));

    // Removing the last of three leaves the new last one current; Delete removes too.
    triggers->setCurrentItem(triggers->topLevelItem(2));
    m_page->on_buttonRemoveTrigger_clicked();
    QCOMPARE(triggers->topLevelItemCount(), 2);
    QCOMPARE(triggers->indexOfTopLevelItem(triggers->currentItem()), 1);
    // After NetUsage was removed, CpuUsage at row 1 is current; Delete, sent straight to the tree,
    // removes it and leaves only Countdown.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(triggers, &press);
    QCOMPARE(types(m_page->currentJob().toDocument().triggers), QStringList{"Countdown"});
    // Removing the last trigger left empties the list and leaves no current item.
    m_page->on_buttonRemoveTrigger_clicked();
    QCOMPARE(triggers->topLevelItemCount(), 0);
    QVERIFY(!triggers->currentItem());
}

void TestJobEditor::cancelAsksOnlyWithChanges()
{
    m_page->beginEditJob(editAnswer(kJob));
    // Nothing changed, so cancel closes without a question.
    m_page->on_pushButtonCancelJob_clicked();
    QVERIFY(m_questions.isEmpty());
    QCOMPARE(m_closed->size(), 1);

    m_page->beginEditJob(editAnswer(kJob));
    part<QCheckBox>("checkBoxJobEnabled")->setChecked(false);
    // Declining the discard question keeps the editor open, with the unchecked box as it was.
    m_answer = false;
    m_page->on_pushButtonCancelJob_clicked();
    QCOMPARE(m_questions.size(), 1);
    QCOMPARE(m_page->editMode(), int(JobEditorPage::Editing));
    QVERIFY(!part<QCheckBox>("checkBoxJobEnabled")->isChecked());
    m_answer = true;
    // cancel returns whether the editor closed, here after a yes.
    QVERIFY(m_page->cancel());
    QCOMPARE(m_closed->size(), 2);
    // Neither cancel submitted anything.
    QCOMPARE(m_created->size() + m_replaced->size(), 0);
}

void TestJobEditor::laterEditAnswerAsksFirst()
{
    m_page->createJob();
    part<QLineEdit>("lineEditJobName")->setText(QStringLiteral("Draft"));
    // An edit answer arriving while a new job has changes asks first; a no makes beginEditJob
    // return false and keeps the typed name.
    m_answer = false;
    QVERIFY(!m_page->beginEditJob(editAnswer(kJob)));
    QCOMPARE(part<QLineEdit>("lineEditJobName")->text(), QStringLiteral("Draft"));
    m_answer = true;
    QVERIFY(m_page->beginEditJob(editAnswer(kJob)));
    QCOMPARE(part<QLineEdit>("lineEditJobName")->text(), QStringLiteral("Backup"));
    // One question per attempt: the refused one and the accepted one.
    QCOMPARE(m_questions.size(), 2);
}

void TestJobEditor::editWithTaskOpensItsDialogLater()
{
    QString opened;
    // Records the mode the opened dialog's combo box shows, then rejects, so the job stays
    // unchanged.
    m_fill = [&opened](QDialog *dialog) {
        opened = dialog->findChild<QComboBox *>(QStringLiteral("comboBoxMode"))->currentData().toString();
        return int(QDialog::Rejected);
    };
    QVERIFY(m_page->beginEditJob(editAnswer(kJob, 2)));
    // Not from inside the answer's handling.
    QCOMPARE(m_dialogs, 0);
    // The editor switches to the tasks tab, index 2, and makes task 2 current before any dialog
    // opens.
    QCOMPARE(part<QTabWidget>("tabWidgetJob")->currentIndex(), 2);
    auto *tasks = part<QTreeWidget>("treeWidgetTasks");
    QCOMPARE(tasks->indexOfTopLevelItem(tasks->currentItem()), 2);
    // QTRY runs the event loop until the deferred dialog has opened.
    QTRY_COMPARE(m_dialogs, 1);
    // Task 2 of kJob is the RunProgram task, so its dialog shows that mode.
    QCOMPARE(opened, QStringLiteral("RunProgram"));
}

void TestJobEditor::vanishedJobOpensNothing()
{
    EditResponse gone;
    gone.task = -1;
    // An answer without a job opens nothing and reports this once through statusMessage.
    QVERIFY(!m_page->beginEditJob(gone));
    QCOMPARE(m_page->editMode(), int(JobEditorPage::Closed));
    QCOMPARE(m_status->size(), 1);
}

void TestJobEditor::submitOnlyToTheServerItCameFrom()
{
    m_page->beginEditJob(editAnswer(kJob));
    auto *submit = part<QPushButton>("pushButtonSubmitJob");
    auto *note = part<QLabel>("labelSubmitNote");
    // With no server set, submit is disabled and the note names server:1, where the job came from.
    m_page->setServer(QString());
    QVERIFY(!submit->isEnabled());
    QVERIFY(note->text().contains(QStringLiteral("server:1")));
    // Calling the slot directly sends nothing either, so the check is not only in the button's
    // state.
    m_page->on_pushButtonSubmitJob_clicked();
    QCOMPARE(m_replaced->size(), 0);
    QCOMPARE(m_page->editMode(), int(JobEditorPage::Editing));

    // A different server is refused too; only the original one enables submit again and clears the
    // note.
    m_page->setServer(QStringLiteral("other:2"));
    QVERIFY(!submit->isEnabled());
    m_page->setServer(QStringLiteral("server:1"));
    QVERIFY(submit->isEnabled());
    QVERIFY(note->text().isEmpty());
    m_page->on_pushButtonSubmitJob_clicked();
    QCOMPARE(m_replaced->size(), 1);
}

void TestJobEditor::runningJobIsReplacedOnlyWhenConfirmed()
{
    // Reports Backup as running, so replacing it needs a yes to the question; a no sends nothing.
    m_page->setRunningCheck([](const QString &name) { return name == QLatin1String("Backup"); });
    m_page->beginEditJob(editAnswer(kJob));
    m_answer = false;
    m_page->on_pushButtonSubmitJob_clicked();
    QCOMPARE(m_questions.size(), 1);
    QCOMPARE(m_replaced->size(), 0);
    m_answer = true;
    m_page->on_pushButtonSubmitJob_clicked();
    QCOMPARE(m_replaced->size(), 1);
}

void TestJobEditor::showActive()
{
    m_page->show();
    m_page->activateWindow();
    // Fails the test if the window does not become active, since keys and focus would then not
    // reach it.
    QVERIFY(QTest::qWaitForWindowActive(m_page.get()));
}

void TestJobEditor::keysWorkAnywhereInTheWindow_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<int>("created");
    // created is how many create requests the keys must cause: Ctrl+S submits the new job, Esc
    // cancels it.
    QTest::newRow("Ctrl+S submits") << QKeySequence(Qt::CTRL | Qt::Key_S) << 1;
    QTest::newRow("Esc cancels") << QKeySequence(Qt::Key_Escape) << 0;
}

void TestJobEditor::keysWorkAnywhereInTheWindow()
{
    QFETCH(QKeySequence, keys);
    QFETCH(int, created);
    // As in the window: the focus is in a dock beside the editor, not in it.
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *dock = new QLineEdit(&window);
    layout->addWidget(dock);
    layout->addWidget(m_page.get());
    // The layout makes the page a child of window, which would delete it on destruction; the
    // guard, destroyed before window, detaches it so m_page remains its only owner.
    const auto release = qScopeGuard([this] { m_page->setParent(nullptr); });
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QVERIFY(m_page->createJob());
    part<QLineEdit>("lineEditJobName")->setText(QStringLiteral("Nightly"));
    m_answer = true; // Discard, when Esc asks
    dock->setFocus();
    QCOMPARE(QApplication::focusWidget(), dock);
    // The keys go to the dock, so the editor's shortcuts must reach across the whole window.
    QTest::keySequence(dock, keys);
    QCOMPARE(m_created->size(), created);
    // Either way the editor ends closed.
    QCOMPARE(m_page->editMode(), int(JobEditorPage::Closed));

    // A closed, hidden editor takes no keys.
    m_page->hide();
    // Once hidden, Ctrl+S must not create a second job.
    QTest::keySequence(dock, QKeySequence(Qt::CTRL | Qt::Key_S));
    QCOMPARE(m_created->size(), created);
}

void TestJobEditor::newJobTakesTypingInTheName()
{
    // As in the window: the editor is the second page, and the overview had the focus.
    QStackedWidget window;
    auto *overview = new QLineEdit(&window);
    window.addWidget(overview);
    window.addWidget(m_page.get());
    // Shows the editor page when it announces it opened, as the window does.
    connect(m_page.get(), &JobEditorPage::opened, &window, [&window] { window.setCurrentIndex(1); });
    // As above, the page is taken back from the stack before window deletes its children.
    const auto release = qScopeGuard([this] { m_page->setParent(nullptr); });
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    overview->setFocus();
    QCOMPARE(QApplication::focusWidget(), overview);

    QVERIFY(m_page->createJob());
    QCOMPARE(part<QLabel>("labelActionMode_4")->text(), QStringLiteral("New job"));
    auto *name = part<QLineEdit>("lineEditJobName");
    // Creating moves focus into the name field although the overview had it, and submit becomes
    // the default button.
    QCOMPARE(QApplication::focusWidget(), name);
    QVERIFY(part<QPushButton>("pushButtonSubmitJob")->isDefault());
    // A blank typed into the name is part of the name, and Enter submits.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Night run"));
    QCOMPARE(m_page->editMode(), int(JobEditorPage::Creating));
    QCOMPARE(name->text(), QStringLiteral("Night run"));
    // Return in the name field presses the default submit button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(m_created->size(), 1);
    QCOMPARE(m_created->at(0).at(0).value<JobDocument>().name, QStringLiteral("Night run"));

    QVERIFY(m_page->beginEditJob(editAnswer(kJob)));
    // When editing, the mode label shows the job's name instead of New job.
    QCOMPARE(part<QLabel>("labelActionMode_4")->text(), QStringLiteral("Backup"));
    QWidget *focus = QApplication::focusWidget();
    // Only a visible focus is required here, not a particular widget.
    QVERIFY(focus && focus->isVisible());
    // Enter on a trigger opens it; it does not submit the job.
    auto *triggers = part<QTreeWidget>("treeWidgetTriggers");
    part<QTabWidget>("tabWidgetJob")->setCurrentIndex(1);
    triggers->setFocus();
    // Return on a trigger runs its dialog, rejected as m_fill is unset, instead of pressing the
    // default button.
    QTest::keyClick(triggers, Qt::Key_Return);
    QCOMPARE(m_dialogs, 1);
    QCOMPARE(m_replaced->size(), 0);
}

void TestJobEditor::removalIsUndoneUntilSubmit_data()
{
    QTest::addColumn<bool>("tasks");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("undo"); // "keys": Ctrl+Z, "button": the tab's Undo
    QTest::addColumn<QStringList>("removed");

    // removed is the list after deleting the row from kJob: CpuUsage from the middle, NetUsage
    // from the end, Standby from the start, Restart from the middle.
    QTest::newRow("middle trigger, Ctrl+Z") << false << 1 << "keys" << QStringList{"Countdown", "NetUsage"};
    QTest::newRow("last trigger, button") << false << 2 << "button" << QStringList{"Countdown", "CpuUsage"};
    QTest::newRow("first task, Ctrl+Z") << true << 0 << "keys" << QStringList{"Restart", "RunProgram"};
    QTest::newRow("middle task, button") << true << 1 << "button" << QStringList{"Standby", "RunProgram"};
}

void TestJobEditor::removalIsUndoneUntilSubmit()
{
    QFETCH(bool, tasks);
    QFETCH(int, row);
    QFETCH(QString, undo);
    QFETCH(QStringList, removed);

    // The Ctrl+Z shortcut needs an active window.
    showActive();
    QVERIFY(m_page->beginEditJob(editAnswer(kJob)));
    const auto listed = [this, tasks] {
        const JobDocument job = m_page->currentJob().toDocument();
        return types(tasks ? job.tasks : job.triggers);
    };
    const QStringList before = listed();
    auto *tree = part<QTreeWidget>(tasks ? "treeWidgetTasks" : "treeWidgetTriggers");
    auto *undoButton = part<QPushButton>(tasks ? "buttonUndoTask" : "buttonUndoTrigger");
    // Undo starts disabled, as nothing has been removed yet.
    QVERIFY(!undoButton->isEnabled());
    // The matching tab is shown so its tree and undo button are visible for key events.
    part<QTabWidget>("tabWidgetJob")->setCurrentIndex(tasks ? 2 : 1);
    tree->setCurrentItem(tree->topLevelItem(row));
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Delete);
    QCOMPARE(listed(), removed);
    QVERIFY(undoButton->isEnabled());

    if (undo == QLatin1String("keys"))
        QTest::keyClick(tree, Qt::Key_Z, Qt::ControlModifier);
    else
        undoButton->click();
    QCOMPARE(listed(), before);
    // Undo puts the item back at its old row and makes it current; with the history empty the job
    // is unmodified again and undo is disabled.
    QCOMPARE(tree->indexOfTopLevelItem(tree->currentItem()), row);
    QVERIFY(!m_page->isModified());
    QVERIFY(!undoButton->isEnabled());
    QTest::keyClick(tree, Qt::Key_Z, Qt::ControlModifier); // nothing more to bring back
    QCOMPARE(listed(), before);

    // Submitting ends the history: the next job opened has nothing to undo.
    tree->setCurrentItem(tree->topLevelItem(row));
    // Removing from both lists before submitting leaves history for the submit to clear.
    m_page->on_buttonRemoveTrigger_clicked();
    m_page->on_buttonRemoveTask_clicked();
    m_page->on_pushButtonSubmitJob_clicked();
    QCOMPARE(m_replaced->size(), 1);
    QVERIFY(m_page->beginEditJob(editAnswer(kJob)));
    // undoRemove on the reopened job brings nothing back and leaves it unmodified.
    m_page->undoRemove();
    QCOMPARE(listed(), before);
    QVERIFY(!m_page->isModified());
}

void TestJobEditor::discardBoxKeepsEditingByDefault()
{
    m_page->setDiscardQuestion(nullptr); // the real box
    QVERIFY(m_page->beginEditJob(editAnswer(kJob)));
    part<QCheckBox>("checkBoxJobEnabled")->setChecked(false);

    QStringList buttons;
    QString defaultButton;
    // Queues a key press for whichever message box is modal next, first recording its button texts
    // and default; the zero-delay timer fires inside the box's own event loop once cancel shows
    // it.
    const auto answer = [&buttons, &defaultButton](Qt::Key key) {
        QTimer::singleShot(0, [&buttons, &defaultButton, key] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            buttons.clear();
            for (QAbstractButton *button : box->buttons())
                buttons << button->text();
            defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
            QTest::keyClick(box, key);
        });
    };
    // Return presses the default button, Keep editing, so cancel returns false.
    answer(Qt::Key_Return);
    QVERIFY(!m_page->cancel());
    // Sorted because the box's button order depends on the platform style.
    std::sort(buttons.begin(), buttons.end());
    QCOMPARE(buttons, (QStringList{"Discard", "Keep editing"}));
    QCOMPARE(defaultButton, QStringLiteral("Keep editing"));
    QCOMPARE(m_page->editMode(), int(JobEditorPage::Editing));
    // Escape also keeps editing, and the unchecked box stays unchecked.
    answer(Qt::Key_Escape);
    QVERIFY(!m_page->cancel());
    QVERIFY(!part<QCheckBox>("checkBoxJobEnabled")->isChecked());

    // Discard is found by its object name and clicked, which lets cancel close the editor.
    QTimer::singleShot(0, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            box->findChild<QPushButton *>(QStringLiteral("buttonDiscard"))->click();
    });
    QVERIFY(m_page->cancel());
    QCOMPARE(m_page->editMode(), int(JobEditorPage::Closed));
}

void TestJobEditor::failureSettings_data()
{
    QTest::addColumn<QString>("main");
    QTest::addColumn<QStringList>("shown");  // notify box, program, arguments
    QTest::addColumn<QStringList>("change"); // the same, to set; empty: unchanged
    QTest::addColumn<QStringList>("sent");   // the same as sent; "-": left out

    // Stored settings: notification off, a program and its arguments.
    const QString stored = QStringLiteral(
        "<NotifyOnFailure>false</NotifyOnFailure><OnFailure>/usr/bin/mail</OnFailure><OnFailureArgs>-s 'x'</OnFailureArgs>");
    const QStringList storedShown{"false", "/usr/bin/mail", "-s 'x'"};
    const QStringList none;
    // With nothing stored the box shows notification on and empty fields, and an untouched job
    // sends none of the three keys.
    QTest::newRow("absent: told, nothing added") << QString() << QStringList{"true", "", ""} << none
                                                 << QStringList{"-", "-", "-"};
    QTest::newRow("stored: shown and sent back") << stored << storedShown << none
                                                 << QStringList{"false", "/usr/bin/mail", "-s 'x'"};
    // Turning notification off adds only NotifyOnFailure set to false; the empty program and
    // arguments stay out.
    QTest::newRow("turned off") << QString() << QStringList{"true", "", ""} << QStringList{"false", "", ""}
                                << QStringList{"false", "-", "-"};
    // A program given while notification stays on sends the program and arguments but no
    // NotifyOnFailure, as on is what its absence shows.
    QTest::newRow("program given") << QString() << QStringList{"true", "", ""}
                                   << QStringList{"true", "/bin/tell", "--job \"Backup\""}
                                   << QStringList{"-", "/bin/tell", "--job \"Backup\""};
    // A program of one blank counts as empty: with notification turned back on, all three stored
    // keys are dropped.
    QTest::newRow("program cleared, turned on") << stored << storedShown << QStringList{"true", " ", ""}
                                                << QStringList{"true", "-", "-"};
}

void TestJobEditor::failureSettings()
{
    QFETCH(QString, main);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, change);
    QFETCH(QStringList, sent);

    const QString text = QStringLiteral("<Job Name='Backup'><Main>%1</Main><TaskList><Task Type='Standby'/></TaskList>"
                                        "</Job>")
                             .arg(main);
    EditResponse answer;
    answer.job = JobDocument::parse(text);
    QVERIFY(answer.job);
    QVERIFY(m_page->beginEditJob(answer));
    auto *notify = part<QCheckBox>("checkBoxNotifyOnFailure");
    auto *program = part<QLineEdit>("lineEditOnFailure");
    auto *arguments = part<QLineEdit>("lineEditOnFailureArgs");
    // Each failure control, the browse button included, needs an accessible name and a tooltip.
    for (QWidget *control : {static_cast<QWidget *>(notify), static_cast<QWidget *>(program),
                             static_cast<QWidget *>(arguments), part<QWidget>("toolButtonBrowseOnFailure")}) {
        QVERIFY(!control->accessibleName().isEmpty());
        QVERIFY(!control->toolTip().isEmpty());
    }
    QCOMPARE((QStringList{notify->isChecked() ? "true" : "false", program->text(), arguments->text()}), shown);
    QVERIFY(!m_page->isModified());
    if (!change.isEmpty()) {
        notify->setChecked(change.at(0) == u"true");
        program->setText(change.at(1));
        arguments->setText(change.at(2));
        QVERIFY(m_page->isModified());
    }
    m_page->on_pushButtonSubmitJob_clicked();
    QCOMPARE(m_replaced->size(), 1);
    const auto job = m_replaced->at(0).at(0).value<JobDocument>();
    QStringList got;
    for (const char *key : {"NotifyOnFailure", "OnFailure", "OnFailureArgs"})
        got << job.main.value(QLatin1String(key), QStringLiteral("-"));
    QCOMPARE(got, sent);
}

void TestJobEditor::buttonsFollowTheLists()
{
    m_page->createJob();
    const auto enabled = [this](const char *name) { return part<QWidget>(name)->isEnabled(); };
    // With a new, empty job every edit, remove and move button is off, while creating a trigger
    // stays possible.
    for (const char *name : {"buttonRemoveTrigger", "buttonEditTrigger", "buttonRemoveTask", "buttonEditTask",
                             "toolButtonUp", "toolButtonDown"})
        QVERIFY2(!enabled(name), name);
    QVERIFY(enabled("buttonCreateTrigger"));

    m_page->beginEditJob(editAnswer(kJob)); // tasks not in order
    auto *tasks = part<QTreeWidget>("treeWidgetTasks");
    auto *hint = part<QLabel>("labelTaskOrderHint");
    tasks->setCurrentItem(tasks->topLevelItem(1));
    QVERIFY(enabled("buttonRemoveTask") && enabled("buttonEditTask") && enabled("buttonRemoveTrigger"));
    // kJob's tasks are not run in order, so moving is off and the hint is shown; the up button's
    // tooltip names the checkbox that turns moving on.
    QVERIFY(!enabled("toolButtonUp") && !enabled("toolButtonDown"));
    QVERIFY(!hint->isHidden());
    QVERIFY(part<QToolButton>("toolButtonUp")->toolTip().contains(QStringLiteral("Perform tasks in order")));

    // Checking the box enables moving at once; then the first row cannot move up and the last
    // cannot move down.
    part<QCheckBox>("checkBoxDoTasksInOrder")->setChecked(true);
    QVERIFY(enabled("toolButtonUp") && enabled("toolButtonDown"));
    QVERIFY(hint->isHidden());
    tasks->setCurrentItem(tasks->topLevelItem(0));
    QVERIFY(!enabled("toolButtonUp") && enabled("toolButtonDown"));
    tasks->setCurrentItem(tasks->topLevelItem(2));
    QVERIFY(enabled("toolButtonUp") && !enabled("toolButtonDown"));

    // Three removals empty the task list, and every task button is disabled again.
    for (int i = 0; i < 3; ++i)
        m_page->on_buttonRemoveTask_clicked();
    QVERIFY(!enabled("buttonRemoveTask") && !enabled("buttonEditTask"));
    QVERIFY(!enabled("toolButtonUp") && !enabled("toolButtonDown"));
}

QTEST_MAIN(TestJobEditor)
#include "TestJobEditor.moc"
