/*
 * Holds one job's uses as table rows and turns each cell into text through UseText. setUses sorts
 * the list newest first and resets the model. data and headerData answer per role, and text picks
 * the words for a column. setUses and retranslate both capture the system locale, so dates and
 * durations follow the locale of that moment. retranslate tells views that every cell and header
 * changed, so they ask again.
 */
#include "runhistory/UseTableModel.h"

#include "runhistory/UseText.h"

#include <QBrush>
#include <QColor>

#include <algorithm>

namespace {

// The overview's colour for a failure, so that red means the same everywhere.
const QBrush &failureBrush()
{
    // Built once on first call and shared by every failed row.
    static const QBrush brush(QColor::fromString("darkred"));
    return brush;
}

} // namespace

UseTableModel::UseTableModel(QObject *parent) : QAbstractTableModel(parent) {}

void UseTableModel::setUses(QList<UseRecord> uses)
{
    // A newer use has a higher number, whatever the clock said when it started.
    std::stable_sort(uses.begin(), uses.end(), [](const UseRecord &a, const UseRecord &b) { return a.id > b.id; });
    // The sort puts the highest id first, and stable_sort keeps uses with equal ids in the order
    // given. The reset comes after sorting, so views never see the list unsorted.
    beginResetModel();
    m_uses = std::move(uses);
    // Read again with each new list, so a refresh picks up a changed locale even without
    // retranslate.
    m_locale = QLocale::system();
    endResetModel();
}

int UseTableModel::rowOf(qint64 id) const
{
    // A linear scan over the shown rows; the first row with that id wins.
    for (qsizetype row = 0; row < m_uses.size(); ++row) {
        if (m_uses.at(row).id == id)
            return int(row);
    }
    return -1;
}

void UseTableModel::retranslate()
{
    m_locale = QLocale::system();
    // With no rows, index(rowCount() - 1, ...) would be invalid, so only the headers are
    // announced.
    if (!m_uses.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

int UseTableModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_uses.size());
}

int UseTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString UseTableModel::text(const UseRecord &use, int column) const
{
    // The int is cast to Column; any other value falls through to an empty string.
    switch (Column(column)) {
    case ColumnStart:
        return UseText::start(use.startMs, m_locale);
    case ColumnDuration:
        return UseText::duration(use, m_locale);
    case ColumnResult:
        return UseText::result(UseText::outcome(use));
    case ColumnCode:
        // A running use has no exit code or signal yet, so its cell stays empty rather than
        // showing the dash.
        return use.isRunning() ? QString() : UseText::code(use);
    case ColumnReason:
        return UseText::reason(use.reason);
    case ColumnCause:
        return UseText::cause(use);
    case ColumnOutput:
        // firstLine is encoded back to UTF-8 so it passes the same control-character filter as the
        // full output.
        return UseText::visible(use.firstLine.toUtf8());
    case ColumnCount:
        break;
    }
    return QString();
}

QVariant UseTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_uses.size() || index.column() >= ColumnCount)
        return QVariant();
    const UseRecord &use = m_uses.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return text(use, index.column());
    case Qt::ToolTipRole: {
        // The whole of a cell the column may cut, and for the row what ended it.
        const QString shown = text(use, index.column());
        if (index.column() == ColumnResult && !use.reason.isEmpty())
            return shown + QLatin1String(": ") + UseText::reason(use.reason);
        // An empty cell gets no tooltip rather than an empty one.
        return shown.isEmpty() ? QVariant() : QVariant(shown);
    }
    case Qt::ForegroundRole:
        // Interrupted uses are red too; running and succeeded rows keep the view's colour.
        return UseText::isFailure(UseText::outcome(use)) ? QVariant(failureBrush()) : QVariant();
    case UseIdRole:
        return use.id;
    default:
        return QVariant();
    }
}

QVariant UseTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display and tooltip texts come from here; other roles and the vertical
    // header go to the base class.
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (Column(section)) {
    case ColumnStart:
        return tr("Start");
    case ColumnDuration:
        return tr("Duration");
    case ColumnResult:
        return tr("Result");
    case ColumnCode:
        // Columns without their own tooltip give the same word for both roles.
        return role == Qt::ToolTipRole ? tr("The exit code, or the signal that ended the program") : tr("Exit code");
    case ColumnReason:
        return role == Qt::ToolTipRole ? tr("Why the use ended, when it was no normal end") : tr("Reason");
    case ColumnCause:
        return tr("Started by");
    case ColumnOutput:
        return role == Qt::ToolTipRole ? tr("The first line the use wrote") : tr("Output");
    case ColumnCount:
        break;
    }
    return QVariant();
}
