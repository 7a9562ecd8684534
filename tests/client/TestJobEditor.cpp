#include "DialogValues.h"

#include "mainwindow/JobEditorPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace {

const char *const kJob = "<Job Name='Backup'><Main><RunTasksInOrder>false</RunTasksInOrder><Custom>x</Custom></Main>"
                         "<TriggerList><Trigger Type='Countdown'><Minutes>5</Minutes><Enabled>true</Enabled></Trigger>"
                         "<Trigger Type='CpuUsage'><ThresholdMark>90</ThresholdMark></Trigger>"
                         "<Trigger Type='NetUsage'><ThresholdMark>10</ThresholdMark></Trigger></TriggerList>"
                         "<TaskList><Task Type='Standby'><Enabled>true</Enabled></Task>"
                         "<Task Type='Restart'><Delay>30</Delay></Task>"
                         "<Task Type='RunProgram'><Path>/bin/true</Path></Task></TaskList></Job>";

EditResponse editAnswer(const char *job, int task = -1)
{
    EditResponse answer;
    answer.task = task;
    answer.job = JobDocument::parse(QLatin1String(job));
    return answer;
}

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

private:
    template <typename T> T *part(const char *name) const
    {
        T *found = m_page->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("the editor has no %s", name);
        return found;
    }

    std::unique_ptr<JobEditorPage> m_page;
    QStringList m_questions;
    bool m_answer = true;
    // Fills in each dialog the editor opens; rejects when not set.
    std::function<int(QDialog *)> m_fill;
    int m_dialogs = 0;
    std::unique_ptr<QSignalSpy> m_created;
    std::unique_ptr<QSignalSpy> m_replaced;
    std::unique_ptr<QSignalSpy> m_closed;
    std::unique_ptr<QSignalSpy> m_status;
};

void TestJobEditor::init()
{
    m_page = std::make_unique<JobEditorPage>();
    m_questions.clear();
    m_answer = true;
    m_fill = nullptr;
    m_dialogs = 0;
    m_page->setQuestion([this](const QString &, const QString &text) {
        m_questions << text;
        return m_answer;
    });
    m_page->setDialogRunner([this](QDialog *dialog) {
        ++m_dialogs;
        return m_fill ? m_fill(dialog) : int(QDialog::Rejected);
    });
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
    m_page.reset();
}

void TestJobEditor::createSendsCreate()
{
    QVERIFY(m_page->createJob());
    QCOMPARE(m_page->editMode(), int(JobEditorPage::Creating));
    QVERIFY(!part<QCheckBox>("checkBoxDoTasksInOrder")->isChecked());
    part<QLineEdit>("lineEditJobName")->setText(QStringLiteral("  Nightly  "));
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
    QCOMPARE(m_closed->size(), 1);
    QCOMPARE(m_page->editMode(), int(JobEditorPage::Closed));
}

void TestJobEditor::blankNameIsRefused()
{
    m_page->createJob();
    part<QLineEdit>("lineEditJobName")->setText(QStringLiteral("   "));
    m_page->on_pushButtonSubmitJob_clicked();
    QCOMPARE(m_created->size(), 0);
    QCOMPARE(m_closed->size(), 0);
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
    QVERIFY(!m_page->isModified());
    part<QLineEdit>("lineEditJobName")->setText(QStringLiteral("Backup 2"));
    QVERIFY(m_page->isModified());
    m_page->on_pushButtonSubmitJob_clicked();
    QCOMPARE(m_replaced->size(), 1);
    const auto job = m_replaced->at(0).at(0).value<JobDocument>();
    QCOMPARE(job.name, QStringLiteral("Backup 2"));
    QCOMPARE(m_replaced->at(0).at(1).toString(), QStringLiteral("Backup"));
    // Fields the editor does not know go back as they came.
    QCOMPARE(job.main.value(QStringLiteral("Custom")), QStringLiteral("x"));
    QCOMPARE(types(job.tasks), (QStringList{"Standby", "Restart", "RunProgram"}));
}

void TestJobEditor::reorderAndRemove()
{
    m_page->beginEditJob(editAnswer(kJob));
    auto *tasks = part<QTreeWidget>("treeWidgetTasks");
    auto *triggers = part<QTreeWidget>("treeWidgetTriggers");

    tasks->setCurrentItem(tasks->topLevelItem(0));
    m_page->on_toolButtonUp_clicked(); // the first cannot go up
    m_page->on_toolButtonDown_clicked();
    QCOMPARE(tasks->indexOfTopLevelItem(tasks->currentItem()), 1);
    m_page->on_toolButtonDown_clicked();
    m_page->on_toolButtonDown_clicked(); // the last cannot go down
    QCOMPARE(tasks->indexOfTopLevelItem(tasks->currentItem()), 2);
    QCOMPARE(types(m_page->currentJob().toDocument().tasks), (QStringList{"Restart", "RunProgram", "Standby"}));

    // Removing the last of three leaves the new last one current; Delete removes too.
    triggers->setCurrentItem(triggers->topLevelItem(2));
    m_page->on_buttonRemoveTrigger_clicked();
    QCOMPARE(triggers->topLevelItemCount(), 2);
    QCOMPARE(triggers->indexOfTopLevelItem(triggers->currentItem()), 1);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(triggers, &press);
    QCOMPARE(types(m_page->currentJob().toDocument().triggers), QStringList{"Countdown"});
    m_page->on_buttonRemoveTrigger_clicked();
    QCOMPARE(triggers->topLevelItemCount(), 0);
    QVERIFY(!triggers->currentItem());
}

void TestJobEditor::cancelAsksOnlyWithChanges()
{
    m_page->beginEditJob(editAnswer(kJob));
    m_page->on_pushButtonCancelJob_clicked();
    QVERIFY(m_questions.isEmpty());
    QCOMPARE(m_closed->size(), 1);

    m_page->beginEditJob(editAnswer(kJob));
    part<QCheckBox>("checkBoxJobEnabled")->setChecked(false);
    m_answer = false;
    m_page->on_pushButtonCancelJob_clicked();
    QCOMPARE(m_questions.size(), 1);
    QCOMPARE(m_page->editMode(), int(JobEditorPage::Editing));
    QVERIFY(!part<QCheckBox>("checkBoxJobEnabled")->isChecked());
    m_answer = true;
    QVERIFY(m_page->cancel());
    QCOMPARE(m_closed->size(), 2);
    QCOMPARE(m_created->size() + m_replaced->size(), 0);
}

void TestJobEditor::laterEditAnswerAsksFirst()
{
    m_page->createJob();
    part<QLineEdit>("lineEditJobName")->setText(QStringLiteral("Draft"));
    m_answer = false;
    QVERIFY(!m_page->beginEditJob(editAnswer(kJob)));
    QCOMPARE(part<QLineEdit>("lineEditJobName")->text(), QStringLiteral("Draft"));
    m_answer = true;
    QVERIFY(m_page->beginEditJob(editAnswer(kJob)));
    QCOMPARE(part<QLineEdit>("lineEditJobName")->text(), QStringLiteral("Backup"));
    QCOMPARE(m_questions.size(), 2);
}

void TestJobEditor::editWithTaskOpensItsDialogLater()
{
    QString opened;
    m_fill = [&opened](QDialog *dialog) {
        opened = dialog->findChild<QComboBox *>(QStringLiteral("comboBoxMode"))->currentData().toString();
        return int(QDialog::Rejected);
    };
    QVERIFY(m_page->beginEditJob(editAnswer(kJob, 2)));
    // Not from inside the answer's handling.
    QCOMPARE(m_dialogs, 0);
    QCOMPARE(part<QTabWidget>("tabWidgetJob")->currentIndex(), 2);
    auto *tasks = part<QTreeWidget>("treeWidgetTasks");
    QCOMPARE(tasks->indexOfTopLevelItem(tasks->currentItem()), 2);
    QTRY_COMPARE(m_dialogs, 1);
    QCOMPARE(opened, QStringLiteral("RunProgram"));
}

void TestJobEditor::vanishedJobOpensNothing()
{
    EditResponse gone;
    gone.task = -1;
    QVERIFY(!m_page->beginEditJob(gone));
    QCOMPARE(m_page->editMode(), int(JobEditorPage::Closed));
    QCOMPARE(m_status->size(), 1);
}

void TestJobEditor::submitOnlyToTheServerItCameFrom()
{
    m_page->beginEditJob(editAnswer(kJob));
    auto *submit = part<QPushButton>("pushButtonSubmitJob");
    auto *note = part<QLabel>("labelSubmitNote");
    m_page->setServer(QString());
    QVERIFY(!submit->isEnabled());
    QVERIFY(note->text().contains(QStringLiteral("server:1")));
    m_page->on_pushButtonSubmitJob_clicked();
    QCOMPARE(m_replaced->size(), 0);
    QCOMPARE(m_page->editMode(), int(JobEditorPage::Editing));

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

QTEST_MAIN(TestJobEditor)
#include "TestJobEditor.moc"
