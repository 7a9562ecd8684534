#include "mainwindow/ScheduleView.h"

#include "common/ValueEncoding.h"
#include "mainwindow/OverviewText.h"
#include "mainwindow/RecentResultsDelegate.h"
#include "protocol/JobListReader.h"

#include <QBrush>
#include <QColor>
#include <QContextMenuEvent>
#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>

#include <memory>

namespace {

// The attribute text a cell was last made from, so an unchanged attribute costs a string
// comparison instead of a date parse and a text update.
constexpr int SourceRole = Qt::UserRole + 1;
// What the enabled cell shows: 0 off, 1 on, 2 used up.
constexpr int StateRole = Qt::UserRole + 2;
// On the name cell of a job: the run history's number of its newest ended use.
constexpr int LastUseRole = Qt::UserRole + 3;

const QIcon &jobIcon()
{
    static const QIcon icon = TypeInfo::icon(QStringLiteral(":/img/job.small.svg"));
    return icon;
}

const QIcon &enabledIcon()
{
    static const QIcon icon = TypeInfo::icon(QStringLiteral(":/img/enable-small.svg"));
    return icon;
}

const QIcon &disabledIcon()
{
    static const QIcon icon = TypeInfo::icon(QStringLiteral(":/img/disable-small.svg"));
    return icon;
}

// A used-up item is off by itself: it shows neither the user's on nor the user's off.
const QIcon &usedUpIcon()
{
    static const QIcon icon = TypeInfo::icon(QStringLiteral(":/img/close-small.svg"));
    return icon;
}

const QIcon &runningIcon()
{
    static const QIcon icon = TypeInfo::icon(QStringLiteral(":/img/running.svg"));
    return icon;
}

// The named colours, which are a shade darker than Qt's own dark green and dark red.
const QBrush &successBrush()
{
    static const QBrush brush(QColor::fromString("darkgreen"));
    return brush;
}

const QBrush &failureBrush()
{
    static const QBrush brush(QColor::fromString("darkred"));
    return brush;
}

// True, and the new source remembered, when the cell was made from something else.
bool sourceChanged(QTreeWidgetItem *row, int column, const QString &source)
{
    const QVariant shown = row->data(column, SourceRole);
    if (shown.isValid() && shown.toString() == source)
        return false;
    row->setData(column, SourceRole, source);
    return true;
}

} // namespace

ScheduleView::ScheduleView(QWidget *parent) : QTreeWidget(parent)
{
    setColumnCount(ColumnCount);
    setIndentation(16);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(24, 24));
    setStyleSheet(QStringLiteral("font-size:8pt;"));
    setExpandsOnDoubleClick(false);
    // Every row shows one line beside a 24-pixel icon; knowing that spares the view from
    // measuring thousands of rows on each layout.
    setUniformRowHeights(true);
    setItemDelegateForColumn(ColumnRecent, new RecentResultsDelegate(this));

    // The name column takes what the others leave. The others fit their contents, but not
    // through the header's own fitting: that measures the rows again after every single
    // changed cell, which for a refresh that changes a few hundred cells costs far more
    // than the refresh. Instead the columns are fitted once after a refresh that changed
    // something, and when other rows come into sight. Only rows on screen are measured.
    QHeaderView *columns = header();
    columns->setStretchLastSection(false);
    columns->setResizeContentsPrecision(0);
    columns->setSectionResizeMode(QHeaderView::Fixed);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &ScheduleView::onRowsMoved);
    connect(this, &QTreeWidget::itemExpanded, this, &ScheduleView::onRowsMoved);
    connect(this, &QTreeWidget::itemCollapsed, this, &ScheduleView::onRowsMoved);
    // A screen reader chooses a row by selecting it through the accessibility bus, which
    // leaves the current row where it was; the buttons act on the current row, so the
    // chosen row becomes it, and the buttons hear of it again.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this](const QItemSelection &selected) {
        if (selected.isEmpty() || selectionModel()->isSelected(currentIndex()))
            return;
        selectionModel()->setCurrentIndex(selected.indexes().constFirst(), QItemSelectionModel::NoUpdate);
        emit itemSelectionChanged();
    });
    retranslate();
}

void ScheduleView::retranslate()
{
    setHeaderLabels(
        {QString(), QString(), tr("Name"), tr("Next Run"), tr("Last Run"), tr("Last Result"), QString(), QString()});
    // The picture columns have no title to see; a screen reader still names them.
    const std::pair<int, QString> unseen[] = {{ColumnIcon, tr("Kind")},
                                              {ColumnEnabled, tr("Enabled")},
                                              {ColumnRecent, tr("Recent runs")},
                                              {ColumnRunning, tr("Running")}};
    for (const auto &[column, name] : unseen) {
        headerItem()->setData(column, Qt::AccessibleTextRole, name);
        headerItem()->setData(column, Qt::ToolTipRole, name);
    }
    fitColumns();
}

void ScheduleView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        m_types = TypeInfo();
        forgetShownTexts();
    } else if (event->type() == QEvent::LocaleChange) {
        forgetShownTexts();
    }
    QTreeWidget::changeEvent(event);
}

// Texts made in another language or locale are made again by the next update.
void ScheduleView::forgetShownTexts()
{
    const auto forget = [](QTreeWidgetItem *row) {
        for (int column : {ColumnName, ColumnNextRun, ColumnLastRun, ColumnLastResult, ColumnRecent})
            row->setData(column, SourceRole, QVariant());
        row->setData(ColumnIcon, Qt::UserRole, QVariant());
    };
    for (int n = 0; n < topLevelItemCount(); ++n) {
        QTreeWidgetItem *job = topLevelItem(n);
        forget(job);
        for (int i = 0; i < job->childCount(); ++i)
            forget(job->child(i));
    }
}

void ScheduleView::onRowsMoved()
{
    // A refresh that opens a thousand new rows fits the columns once, at its end.
    if (m_inRefresh)
        m_fitPending = true;
    else
        fitColumns();
}

void ScheduleView::fitColumns()
{
    m_fitPending = false;
    for (int column = 0; column < ColumnCount; ++column) {
        if (column != ColumnName)
            resizeColumnToContents(column);
    }
    fitNameColumn();
}

void ScheduleView::fitNameColumn()
{
    int others = 0;
    for (int column = 0; column < ColumnCount; ++column) {
        if (column != ColumnName)
            others += header()->sectionSize(column);
    }
    const int readable = fontMetrics().averageCharWidth() * 22;
    header()->resizeSection(ColumnName, qMax(readable, viewport()->width() - others));
}

void ScheduleView::resizeEvent(QResizeEvent *event)
{
    QTreeWidget::resizeEvent(event);
    fitNameColumn();
}

void ScheduleView::updateJobList(const QString &text)
{
    JobListReader reader(text);
    if (!reader.hasJobList())
        return;

    beginList();
    int n = 0;
    JobStatus job;
    TaskStatus task;
    while (reader.nextJob(job)) {
        QTreeWidgetItem *row = jobRow(n++);
        updateJob(row, job);
        OverviewText::TaskCount count;
        while (reader.nextTask(task)) {
            updateTask(taskRow(row, count.tasks++), task);
            count.enabled += task.enabled;
            count.usedUp += task.usedUp;
            count.running += task.running;
        }
        showOutlook(row, job, count);
        endJob(row, count.tasks, !reader.hasError());
    }
    // A cut-off response removes nothing.
    endList(n, reader.finish());
}

void ScheduleView::beginList()
{
    m_locale = QLocale::system();
    m_newJobs.clear();
    m_inRefresh = true;
    // Rows are reused by position, so after a removal the row that was current would show
    // the next job; what it showed is kept to tell that apart from a plain refresh.
    m_held = {};
    if (const std::optional<JobAddress> address = currentAddress()) {
        const QTreeWidgetItem *job = topLevelItem(address->top);
        m_held.address = address;
        m_held.jobCount = topLevelItemCount();
        m_held.jobName = job->text(ColumnName);
        if (address->sub >= 0) {
            m_held.taskCount = job->childCount();
            m_held.taskName = job->child(address->sub)->text(ColumnName);
        }
    }
}

void ScheduleView::keepCurrentRowOrLetGo()
{
    if (!m_held.address)
        return;
    const JobAddress held = *m_held.address;
    const QTreeWidgetItem *job = held.top < topLevelItemCount() ? topLevelItem(held.top) : nullptr;
    const bool jobGone = topLevelItemCount() < m_held.jobCount && (!job || job->text(ColumnName) != m_held.jobName);
    if (jobGone) {
        // Nothing is current rather than another job: a Delete pressed twice must not
        // remove a job the user never chose.
        selectionModel()->clearCurrentIndex();
        selectionModel()->clearSelection();
        return;
    }
    if (held.sub < 0 || !job)
        return;
    const QTreeWidgetItem *task = held.sub < job->childCount() ? job->child(held.sub) : nullptr;
    if (job->childCount() < m_held.taskCount && (!task || task->text(ColumnName) != m_held.taskName))
        setCurrentItem(topLevelItem(held.top));
}

QTreeWidgetItem *ScheduleView::jobRow(int position)
{
    m_newTasks.clear();
    if (position < topLevelItemCount())
        return topLevelItem(position);
    // Filled while outside the tree so that a first list of many jobs goes in at once.
    m_newJobs.append(new QTreeWidgetItem);
    return m_newJobs.last();
}

QTreeWidgetItem *ScheduleView::taskRow(QTreeWidgetItem *job, int position)
{
    if (position < job->childCount())
        return job->child(position);
    m_newTasks.append(new QTreeWidgetItem);
    return m_newTasks.last();
}

void ScheduleView::endJob(QTreeWidgetItem *job, int taskCount, bool complete)
{
    if (!m_newTasks.isEmpty()) {
        job->addChildren(m_newTasks);
        m_newTasks.clear();
        m_fitPending = true;
    }
    while (complete && job->childCount() > taskCount)
        std::unique_ptr<QTreeWidgetItem>(job->takeChild(job->childCount() - 1));
}

void ScheduleView::endList(int jobCount, bool complete)
{
    if (!m_newJobs.isEmpty()) {
        addTopLevelItems(m_newJobs);
        for (QTreeWidgetItem *row : std::as_const(m_newJobs))
            row->setExpanded(true);
        m_newJobs.clear();
        m_fitPending = true;
    }
    while (complete && topLevelItemCount() > jobCount)
        std::unique_ptr<QTreeWidgetItem>(takeTopLevelItem(topLevelItemCount() - 1));
    if (complete)
        keepCurrentRowOrLetGo();
    m_inRefresh = false;
    if (m_fitPending)
        fitColumns();
}

void ScheduleView::updateJob(QTreeWidgetItem *row, const JobStatus &job)
{
    if (!row->data(ColumnIcon, Qt::DecorationRole).isValid()) {
        row->setIcon(ColumnIcon, jobIcon());
        describe(row, ColumnIcon, OverviewText::job());
    }

    const QString name = job.hasName ? job.name : tr("Name of job not found");
    if (sourceChanged(row, ColumnName, name)) {
        showText(row, ColumnName, name);
        describe(row, ColumnName, name.isEmpty() ? tr("Job without a name") : name);
    }
    showEnabled(row, job.enabled, false);

    const QString &lastRun = job.lastRun;
    if (sourceChanged(row, ColumnLastRun, lastRun))
        showDate(row, ColumnLastRun, shortDateTime(lastRun));
    const QString result = QString::number(job.succeededTasks) + QLatin1Char('/') + QString::number(job.finishedTasks);
    if (sourceChanged(row, ColumnLastResult, result))
        describe(row, ColumnLastResult, OverviewText::jobResult(job));
    if (sourceChanged(row, ColumnRecent, job.recentResults)) {
        row->setData(ColumnRecent, Qt::UserRole, job.recentResults);
        describe(row, ColumnRecent, OverviewText::recentResults(job.recentResults));
        m_fitPending = true;
    }
    if (row->data(ColumnName, LastUseRole).toLongLong() != job.lastUseId)
        row->setData(ColumnName, LastUseRole, job.lastUseId);
}

void ScheduleView::showOutlook(QTreeWidgetItem *row, const JobStatus &job, const OverviewText::TaskCount &tasks)
{
    // What the tasks allow is part of the source: a job whose tasks are used up promises no run.
    const QString &nextRun = job.nextRun;
    const QString source = nextRun + QLatin1Char('|') + QString::number(job.triggerState) + QLatin1Char('|') +
                           QString::number(tasks.tasks) + QLatin1Char('|') + QString::number(tasks.enabled) +
                           QLatin1Char('|') + QString::number(tasks.usedUp) + QLatin1Char('|') + job.waitsFor +
                           QLatin1Char('|') + QString::number(job.thresholdMark) + QLatin1Char('|') +
                           QString::number(job.thresholdSide) + QLatin1Char('|') + job.process + QLatin1Char('|') +
                           QString::number(job.condition);
    if (sourceChanged(row, ColumnNextRun, source)) {
        const QString when = shortDateTime(nextRun);
        const OverviewText::Outlook outlook = OverviewText::outlook(job, tasks, !when.isEmpty());
        showText(row, ColumnNextRun, OverviewText::nextRun(outlook, when, job));
        describe(row, ColumnNextRun, OverviewText::nextRunHint(outlook, when, job));
    }
    showRunning(row, tasks.running > 0, false);
}

void ScheduleView::updateTask(QTreeWidgetItem *row, const TaskStatus &task)
{
    const QString &type = task.type;
    const QVariant shownType = row->data(ColumnIcon, Qt::UserRole);
    if (!shownType.isValid() || shownType.toString() != type) {
        const TypeEntry entry = m_types.taskEntry(type);
        row->setIcon(ColumnIcon, TypeInfo::icon(entry.icon));
        describe(row, ColumnIcon, entry.name.isEmpty() ? tr("Task of an unknown kind") : entry.name);
        row->setData(ColumnIcon, Qt::UserRole, type);
        // The name says what the task acts on, which needs the kind's name.
        row->setData(ColumnName, SourceRole, QVariant());
    }
    if (sourceChanged(row, ColumnName,
                      task.path + QLatin1Char('\n') + task.args + QLatin1Char('\n') + task.processName)) {
        const QString kindName = m_types.taskEntry(type).name;
        showText(row, ColumnName, OverviewText::taskName(task, kindName));
        describe(row, ColumnName,
                 OverviewText::taskHint(task, kindName.isEmpty() ? tr("Task of an unknown kind") : kindName));
    }

    showEnabled(row, task.enabled, task.usedUp);
    // The strip is its job's; a source no job's strip can have.
    if (sourceChanged(row, ColumnRecent, QStringLiteral("task")))
        describe(row, ColumnRecent, OverviewText::recentResultsOfTask());
    // A task runs when its job does; its own next-run cell only says when it never will again.
    if (sourceChanged(row, ColumnNextRun, task.usedUp ? QStringLiteral("1") : QStringLiteral("0"))) {
        showText(row, ColumnNextRun, task.usedUp ? OverviewText::usedUp() : QString());
        describe(row, ColumnNextRun,
                 task.usedUp ? OverviewText::enabledHint(false, true) : tr("Runs when its job runs"));
    }

    const QString &lastRun = task.lastRun;
    if (sourceChanged(row, ColumnLastRun, lastRun))
        showDate(row, ColumnLastRun, shortDateTime(lastRun));

    const bool running = task.running;
    const bool performed = task.performed;
    const bool success = performed && task.succeeded;
    const int exitCode = performed ? task.exitCode : 0;
    // A program still running has no result yet, whatever the record of its start says.
    const QString result = running     ? QStringLiteral("running")
                           : performed ? QString::number(int(success)) + QLatin1Char(':') + QString::number(exitCode)
                                       : QString();
    if (sourceChanged(row, ColumnLastResult, result)) {
        const QString text = OverviewText::result(running, performed, success, exitCode);
        showText(row, ColumnLastResult, text);
        describe(row, ColumnLastResult, text.isEmpty() ? OverviewText::jobResult({}) : text);
        if (performed && !running)
            row->setForeground(ColumnLastResult, success ? successBrush() : failureBrush());
        else
            row->setData(ColumnLastResult, Qt::ForegroundRole, QVariant());
    }

    showRunning(row, running, true);
}

void ScheduleView::showRunning(QTreeWidgetItem *row, bool running, bool taskRow)
{
    const QVariant shown = row->data(ColumnRunning, Qt::UserRole);
    if (shown.isValid() && shown.toBool() == running)
        return;
    // Only a task row shows the icon; a job row tells it to the screen reader and the tooltip.
    if (taskRow)
        row->setIcon(ColumnRunning, running ? runningIcon() : QIcon());
    row->setData(ColumnRunning, Qt::UserRole, running);
    describe(row, ColumnRunning, OverviewText::running(running));
}

void ScheduleView::showEnabled(QTreeWidgetItem *row, bool enabled, bool usedUp)
{
    // 0 off, 1 on, 2 used up: a used-up item is off, but not because the user said so.
    const int state = usedUp ? 2 : int(enabled);
    const QVariant shown = row->data(ColumnEnabled, StateRole);
    if (shown.isValid() && shown.toInt() == state)
        return;
    row->setIcon(ColumnEnabled, usedUp ? usedUpIcon() : enabled ? enabledIcon() : disabledIcon());
    row->setData(ColumnEnabled, Qt::UserRole, enabled);
    row->setData(ColumnEnabled, StateRole, state);
    row->setData(ColumnEnabled, Qt::AccessibleTextRole, OverviewText::enabledState(enabled, usedUp));
    row->setData(ColumnEnabled, Qt::ToolTipRole, OverviewText::enabledHint(enabled, usedUp));
}

void ScheduleView::showText(QTreeWidgetItem *row, int column, const QString &text)
{
    if (row->text(column) == text)
        return;
    row->setText(column, text);
    if (column != ColumnName)
        m_fitPending = true;
}

void ScheduleView::showDate(QTreeWidgetItem *row, int column, const QString &text)
{
    showText(row, column, text);
    describe(row, column, text.isEmpty() ? OverviewText::neverRun() : text);
}

void ScheduleView::describe(QTreeWidgetItem *row, int column, const QString &text)
{
    row->setData(column, Qt::ToolTipRole, text);
    row->setData(column, Qt::AccessibleTextRole, text);
}

QString ScheduleView::shortDateTime(const QString &isoText) const
{
    const QDateTime value = ValueEncoding::readDateTime(isoText);
    return value.isValid() ? m_locale.toString(value, QLocale::ShortFormat) : QString();
}

std::optional<JobAddress> ScheduleView::addressOf(const QModelIndex &index)
{
    if (!index.isValid())
        return std::nullopt;
    const QModelIndex parent = index.parent();
    if (!parent.isValid())
        return JobAddress{index.row(), -1};
    if (!parent.parent().isValid())
        return JobAddress{parent.row(), index.row()};
    return std::nullopt;
}

std::optional<JobAction> ScheduleView::doubleClickAction() const
{
    const QModelIndex index = currentIndex();
    if (!addressOf(index))
        return std::nullopt;
    return index.column() == ColumnEnabled ? JobAction::ToggleStatus : JobAction::Edit;
}

void ScheduleView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The window decides what a double click does, from the current row; the view neither
    // expands nor collapses on it.
    emit doubleClicked();
    event->ignore();
}

void ScheduleView::contextMenuEvent(QContextMenuEvent *event)
{
    QModelIndex index;
    QPoint where = event->globalPos();
    if (event->reason() == QContextMenuEvent::Mouse) {
        index = indexAt(event->pos());
        if (index.isValid())
            setCurrentIndex(index);
    } else {
        // From the keyboard the menu opens at the current row, not where the mouse is.
        index = currentIndex();
        if (index.isValid())
            where = viewport()->mapToGlobal(visualRect(index).center());
    }
    emit menuRequested(where, addressOf(index).has_value());
    event->accept();
}

OverviewMenu::Row ScheduleView::menuRow() const
{
    OverviewMenu::Row row;
    row.address = currentAddress();
    if (const QTreeWidgetItem *item = currentItem()) {
        row.enabled = item->data(ColumnEnabled, Qt::UserRole).toBool();
        row.running = item->data(ColumnRunning, Qt::UserRole).toBool();
    }
    return row;
}

QStringList ScheduleView::jobNames() const
{
    QStringList names;
    for (int n = 0; n < topLevelItemCount(); ++n)
        names << topLevelItem(n)->text(ColumnName);
    return names;
}

qint64 ScheduleView::lastUseOf(const QString &name) const
{
    for (int n = 0; n < topLevelItemCount(); ++n) {
        const QTreeWidgetItem *job = topLevelItem(n);
        if (job->text(ColumnName) == name)
            return job->data(ColumnName, LastUseRole).toLongLong();
    }
    return -1;
}

bool ScheduleView::isJobRunning(const QString &name) const
{
    for (int n = 0; n < topLevelItemCount(); ++n) {
        const QTreeWidgetItem *job = topLevelItem(n);
        if (job->text(ColumnName) != name)
            continue;
        for (int t = 0; t < job->childCount(); ++t) {
            if (job->child(t)->data(ColumnRunning, Qt::UserRole).toBool())
                return true;
        }
    }
    return false;
}
