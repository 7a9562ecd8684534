#include "mainwindow/ScheduleView.h"

#include "common/ValueEncoding.h"
#include "protocol/JobListReader.h"

#include <QBrush>
#include <QColor>
#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>

#include <memory>

namespace {

// The attribute text a cell was last made from, so an unchanged attribute costs a string
// comparison instead of a date parse and a text update.
constexpr int SourceRole = Qt::UserRole + 1;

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

    // The name column takes what the others leave. The others fit their contents, but not
    // through the header's own fitting: that measures the rows again after every single
    // changed cell, which for a refresh that changes a few hundred cells costs far more
    // than the refresh. Instead the columns are fitted once after a refresh that changed
    // something, and when other rows come into sight. Only rows on screen are measured.
    QHeaderView *columns = header();
    columns->setStretchLastSection(false);
    columns->setResizeContentsPrecision(0);
    columns->setSectionResizeMode(QHeaderView::Fixed);
    columns->setSectionResizeMode(ColumnName, QHeaderView::Stretch);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &ScheduleView::onRowsMoved);
    connect(this, &QTreeWidget::itemExpanded, this, &ScheduleView::onRowsMoved);
    connect(this, &QTreeWidget::itemCollapsed, this, &ScheduleView::onRowsMoved);
    retranslate();
}

void ScheduleView::retranslate()
{
    setHeaderLabels({QString(), QString(), tr("Name"), tr("Next Run"), tr("Last Run"), tr("Last Result"), QString()});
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
        for (int column : {ColumnNextRun, ColumnLastRun, ColumnLastResult})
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
        int i = 0;
        while (reader.nextTask(task))
            updateTask(taskRow(row, i++), task);
        endJob(row, i, !reader.hasError());
    }
    // A cut-off response removes nothing.
    endList(n, reader.finish());
}

void ScheduleView::beginList()
{
    m_locale = QLocale::system();
    m_newJobs.clear();
    m_inRefresh = true;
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
    m_inRefresh = false;
    if (m_fitPending)
        fitColumns();
}

void ScheduleView::updateJob(QTreeWidgetItem *row, const JobStatus &job)
{
    if (!row->data(ColumnIcon, Qt::DecorationRole).isValid())
        row->setIcon(ColumnIcon, jobIcon());

    showText(row, ColumnName, job.hasName ? job.name : tr("Name of job not found"));
    showEnabled(row, job.enabled);

    // The next run falls back to what the triggers allow: a job with an enabled trigger
    // runs when its condition is met, one without never runs.
    const QString &nextRun = job.nextRun;
    const bool dynamic = job.triggerState & 1u;
    if (sourceChanged(row, ColumnNextRun, nextRun + (dynamic ? QLatin1Char('1') : QLatin1Char('0')))) {
        QString text = shortDateTime(nextRun);
        if (text.isEmpty())
            text = dynamic ? tr("Dynamic") : tr("Impossible");
        showText(row, ColumnNextRun, text);
    }

    const QString &lastRun = job.lastRun;
    if (sourceChanged(row, ColumnLastRun, lastRun))
        showText(row, ColumnLastRun, shortDateTime(lastRun));
}

void ScheduleView::updateTask(QTreeWidgetItem *row, const TaskStatus &task)
{
    const QString &type = task.type;
    const QVariant shownType = row->data(ColumnIcon, Qt::UserRole);
    if (!shownType.isValid() || shownType.toString() != type) {
        const TypeEntry entry = m_types.taskEntry(type);
        row->setIcon(ColumnIcon, TypeInfo::icon(entry.icon));
        showText(row, ColumnName, entry.name);
        row->setData(ColumnIcon, Qt::UserRole, type);
    }

    showEnabled(row, task.enabled);

    const QString &lastRun = task.lastRun;
    if (sourceChanged(row, ColumnLastRun, lastRun))
        showText(row, ColumnLastRun, shortDateTime(lastRun));

    const bool running = task.running;
    const bool performed = task.performed;
    const bool success = performed && task.succeeded;
    const int exitCode = performed ? task.exitCode : 0;
    // A program still running has no result yet, whatever the record of its start says.
    const QString result = running     ? QStringLiteral("running")
                           : performed ? QString::number(int(success)) + QLatin1Char(':') + QString::number(exitCode)
                                       : QString();
    if (sourceChanged(row, ColumnLastResult, result)) {
        if (running) {
            showText(row, ColumnLastResult, tr("Running"));
            row->setData(ColumnLastResult, Qt::ForegroundRole, QVariant());
        } else if (performed) {
            // A negative exit code is shown as the 32 bits it is made of, as exit codes
            // and status values are usually written.
            showText(row, ColumnLastResult,
                     (success ? tr("Success") : tr("Failure")) +
                         QStringLiteral(" [0x%1]").arg(quint32(exitCode), 0, 16));
            row->setForeground(ColumnLastResult, success ? successBrush() : failureBrush());
        } else {
            showText(row, ColumnLastResult, QString());
            row->setData(ColumnLastResult, Qt::ForegroundRole, QVariant());
        }
    }

    const QVariant shownRunning = row->data(ColumnRunning, Qt::UserRole);
    if (!shownRunning.isValid() || shownRunning.toBool() != running) {
        row->setIcon(ColumnRunning, running ? runningIcon() : QIcon());
        row->setData(ColumnRunning, Qt::UserRole, running);
    }
}

void ScheduleView::showEnabled(QTreeWidgetItem *row, bool enabled)
{
    const QVariant shown = row->data(ColumnEnabled, Qt::UserRole);
    if (shown.isValid() && shown.toBool() == enabled)
        return;
    row->setIcon(ColumnEnabled, enabled ? enabledIcon() : disabledIcon());
    row->setData(ColumnEnabled, Qt::UserRole, enabled);
}

void ScheduleView::showText(QTreeWidgetItem *row, int column, const QString &text)
{
    if (row->text(column) == text)
        return;
    row->setText(column, text);
    if (column != ColumnName)
        m_fitPending = true;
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
