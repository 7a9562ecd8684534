#pragma once

#include "protocol/UseRecord.h"

#include <QAbstractTableModel>
#include <QList>
#include <QLocale>

// The uses of one job as rows, newest first: when each started, how long it took, how it
// ended and why, who started it and the first line it wrote. A failed or interrupted use is
// red, and its result column says so in words as well.
class UseTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        ColumnStart,
        ColumnDuration,
        ColumnResult,
        ColumnCode,
        ColumnReason,
        ColumnCause,
        ColumnOutput,
        ColumnCount
    };
    // The use's id, for the row's output.
    static constexpr int UseIdRole = Qt::UserRole + 1;

    explicit UseTableModel(QObject *parent = nullptr);

    // Sorted newest first, whatever order they come in.
    void setUses(QList<UseRecord> uses);
    const QList<UseRecord> &uses() const { return m_uses; }
    // The row of the use with this id; -1 when it is not shown.
    int rowOf(qint64 id) const;
    // Texts are made again in the language and locale of now.
    void retranslate();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString text(const UseRecord &use, int column) const;

    QList<UseRecord> m_uses;
    QLocale m_locale;
};
