#pragma once

#include "items/JobData.h"
#include "mainwindow/RemovalHistory.h"
#include "protocol/EditResponse.h"

#include <QModelIndex>
#include <QStringList>
#include <QWidget>

#include <functional>

class HistoryTab;
class ItemListTab;
class JobFailureFields;
class QCheckBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;

// The job editor: one job's name, switches, triggers and ordered tasks, edited in the
// trigger and task dialogs and sent back whole. It keeps the job in a JobData while open and
// remembers which server the job came from, so that it is never sent anywhere else.
class JobEditorPage : public QWidget
{
    Q_OBJECT

public:
    enum EditMode { Closed = 0, Creating = 1, Editing = 2 };

    // How the page asks the user; the window answers, and tests answer without a user.
    using Question = std::function<bool(const QString &title, const QString &text)>;
    using DialogRunner = std::function<int(QDialog *dialog)>;
    // Whether to throw away unsaved changes; true discards.
    using DiscardQuestion = std::function<bool(const QString &text)>;

    explicit JobEditorPage(QWidget *parent = nullptr);

    void setQuestion(Question question) { m_question = std::move(question); }
    void setDialogRunner(DialogRunner runner) { m_runDialog = std::move(runner); }
    void setDiscardQuestion(DiscardQuestion question) { m_discardQuestion = std::move(question); }

    int editMode() const { return m_editMode; }
    const JobData &editedJob() const { return m_editedJob; }
    // The job as the widgets show it now.
    JobData currentJob() const;
    bool isModified() const;

    // Which server the window is connected to now; empty while not connected.
    void setServer(const QString &server);
    // The server the open job came from; empty when it was opened while not connected.
    const QString &openedFrom() const { return m_openedFrom; }
    void setProcessNames(const QStringList &names) { m_processNames = names; }
    void setServiceAccount(const QString &account) { m_serviceAccount = account; }
    // Whether the overview shows a task of the job of this name running.
    void setRunningCheck(std::function<bool(const QString &jobName)> check) { m_isRunning = std::move(check); }

    // False when the user keeps the open job's unsaved changes instead.
    bool createJob();
    // An "Edit" answer. False when it opens nothing: unsaved changes were kept, or the job
    // is gone (then the user is told).
    bool beginEditJob(const EditResponse &answer);
    // Changes kept from an earlier run: a new job (oldName null) or the job oldName of server,
    // opened as unsaved changes. False when the user keeps the open job's changes instead.
    bool openDraft(const JobData &job, const QString &oldName, const QString &server);
    // Closes the editor; with unsaved changes only when the user agrees. True when closed.
    bool cancel();
    // True when there is nothing unsaved or the user lets it go.
    bool confirmDiscard(const QString &text = QString());

    // The open job's run history; the window answers what it asks.
    HistoryTab *historyTab() const { return m_historyTab; }
    // Brings the History tab to the front.
    void showHistory();

signals:
    void createRequested(const JobDocument &job);
    void replaceRequested(const JobDocument &job, const QString &oldName);
    // Page 0 comes back; the connection may be ended again.
    void closed();
    void opened();
    void statusMessage(const QString &text, int timeoutMs);

public slots:
    void on_buttonCreateTrigger_clicked();
    void on_buttonEditTrigger_clicked();
    void on_buttonRemoveTrigger_clicked();
    void on_treeWidgetTriggers_doubleClicked(const QModelIndex &index);
    void editTrigger(int row);
    void on_buttonCreateTask_clicked();
    void on_buttonEditTask_clicked();
    void on_buttonRemoveTask_clicked();
    void on_treeWidgetTasks_doubleClicked(const QModelIndex &index);
    void editTask(int row);
    void on_toolButtonUp_clicked();
    void on_toolButtonDown_clicked();
    void on_pushButtonSubmitJob_clicked();
    void on_pushButtonCancelJob_clicked();
    void on_buttonUndoTrigger_clicked();
    void on_buttonUndoTask_clicked();
    // Brings back the latest removed trigger or task.
    void undoRemove();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Enter submits, as a dialog's default button would.
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildWidgets();
    // Sets texts now and again whenever the language changes.
    void onLanguage(std::function<void()> apply);
    void updateHeading();
    void reset();
    void open(const JobData &job, EditMode mode);
    void refill(JobData::ItemList list, int currentRow = -1);
    void removeItem(JobData::ItemList list);
    void restore(std::optional<JobData::ItemList> list);
    void updateSubmit();
    void updateButtons();
    bool ask(const QString &title, const QString &text);
    int run(QDialog *dialog);
    void writeSwitches(JobData &job) const;
    // The name and the main page's fields from job.
    void readSwitches(const JobData &job);

    EditMode m_editMode = Closed;
    JobData m_editedJob;
    QString m_baseline; // the job as opened, to tell whether it was changed
    QString m_openedFrom;
    QString m_server;
    QStringList m_processNames;
    QString m_serviceAccount;
    std::function<bool(const QString &)> m_isRunning;
    Question m_question;
    DialogRunner m_runDialog;
    DiscardQuestion m_discardQuestion;
    RemovalHistory m_history;
    QList<std::function<void()>> m_texts;

    QLabel *m_heading = nullptr;
    QLineEdit *m_name = nullptr;
    QTabWidget *m_tabs = nullptr;
    QCheckBox *m_enabled = nullptr;
    QCheckBox *m_inOrder = nullptr;
    JobFailureFields *m_failure = nullptr;
    QTreeWidget *m_triggers = nullptr;
    QTreeWidget *m_tasks = nullptr;
    ItemListTab *m_triggerTab = nullptr;
    ItemListTab *m_taskTab = nullptr;
    HistoryTab *m_historyTab = nullptr;
    QPushButton *m_submit = nullptr;
    QPushButton *m_cancel = nullptr;
    QLabel *m_connectionNote = nullptr;
};
