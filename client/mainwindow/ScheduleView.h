#pragma once

#include "items/TypeInfo.h"
#include "mainwindow/OverviewMenu.h"
#include "mainwindow/OverviewText.h"
#include "net/JobAction.h"
#include "net/JobAddress.h"
#include "protocol/JobStatus.h"

#include <QLocale>
#include <QTreeWidget>

#include <optional>

// The job overview: one row per job of the service with its tasks as child rows. It is
// refreshed four times a second from the service's job list, so rows are reused by
// position and a cell is only touched when what it shows has changed; selection and
// expansion survive the refreshes as long as the order of the jobs stays the same.
class ScheduleView : public QTreeWidget
{
    Q_OBJECT

public:
    enum Column {
        ColumnIcon,
        ColumnEnabled,
        ColumnName,
        ColumnNextRun,
        ColumnLastRun,
        ColumnLastResult,
        // A job's last results as a strip of marks (RecentResultsDelegate).
        ColumnRecent,
        ColumnRunning,
        ColumnCount
    };

    explicit ScheduleView(QWidget *parent = nullptr);

    // Shows the jobs of the first "JobList" element in the text of a response or job list,
    // read straight from the text. Nothing changes when the text holds no "JobList" element. Should the text break off,
    // the rows read so far are updated and no row is removed.
    void updateJobList(const QString &text);

    // The job or task a row stands for; nothing for an invalid index.
    static std::optional<JobAddress> addressOf(const QModelIndex &index);
    // The job or task that the job buttons and the Delete key act on; nothing when no row is current.
    std::optional<JobAddress> currentAddress() const { return addressOf(currentIndex()); }
    // What a double click asks for on the current row: toggling the job or task on its
    // enabled icon, editing it elsewhere; nothing when no row is current.
    std::optional<JobAction> doubleClickAction() const;

    const TypeInfo &typeInfo() const { return m_types; }

    // What the context menu needs to know of the current row.
    OverviewMenu::Row menuRow() const;
    // The names of the jobs shown, in order.
    QStringList jobNames() const;
    // Whether a task of the job of this name shows as running.
    bool isJobRunning(const QString &name) const;
    // The run history's number of the newest ended use of the job of this name (0 when
    // none is known); -1 when no job of that name shows.
    qint64 lastUseOf(const QString &name) const;

signals:
    // Every double click in the view. The event goes on to the parent as well.
    void doubleClicked();
    // The user asks for the context menu at globalPos; onRow: for the current row (a
    // right click on a row makes it current first), else for the empty area.
    void menuRequested(const QPoint &globalPos, bool onRow);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void retranslate();
    void forgetShownTexts();
    void fitColumns();
    // The name takes what the other columns leave, but never less than a readable width:
    // in a narrow window the view scrolls instead.
    void fitNameColumn();
    void onRowsMoved();

    // One refresh walks the list once: a row per job and per task, taken by position.
    void beginList();
    QTreeWidgetItem *jobRow(int position);
    QTreeWidgetItem *taskRow(QTreeWidgetItem *job, int position);
    void endJob(QTreeWidgetItem *job, int taskCount, bool complete);
    void endList(int jobCount, bool complete);

    void updateJob(QTreeWidgetItem *row, const JobStatus &job);
    void updateTask(QTreeWidgetItem *row, const TaskStatus &task);
    // The job's next run, once its tasks are known: used-up tasks promise no run.
    void showOutlook(QTreeWidgetItem *row, const JobStatus &job, const OverviewText::TaskCount &tasks);
    void showEnabled(QTreeWidgetItem *row, bool enabled, bool usedUp);
    void showRunning(QTreeWidgetItem *row, bool running, bool taskRow);
    void showText(QTreeWidgetItem *row, int column, const QString &text);
    void showDate(QTreeWidgetItem *row, int column, const QString &text);
    // The cell's tooltip and what a screen reader says of it.
    static void describe(QTreeWidgetItem *row, int column, const QString &text);
    QString shortDateTime(const QString &isoText) const;

    // After a refresh that removed the current job or task, no other one becomes current.
    void keepCurrentRowOrLetGo();

    struct HeldRow
    {
        std::optional<JobAddress> address;
        int jobCount = 0;
        QString jobName;
        int taskCount = 0;
        QString taskName;
    };

    TypeInfo m_types;
    HeldRow m_held;
    QLocale m_locale;
    bool m_fitPending = false;
    bool m_inRefresh = false;
    // Rows made during a refresh, put into the tree together at the end of their parent.
    QList<QTreeWidgetItem *> m_newJobs;
    QList<QTreeWidgetItem *> m_newTasks;
};
