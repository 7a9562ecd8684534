#pragma once

#include <QDateTime>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

class QDateEdit;
class QGroupBox;
class QSpinBox;
class QTimeEdit;
class QToolButton;

// What triggers and tasks share: the number of uses (or unlimited use) and the optional
// period from Start to Expire. The trigger keeps its start under "Start", the task under
// "Begin"; the trigger may be used up to 100 times, the task up to 99.
class UsePeriodBox : public QWidget
{
    Q_OBJECT

public:
    UsePeriodBox(int maximumUses, const QString &startKey, QWidget *parent = nullptr);

    // The keys this box reads and writes.
    QStringList keys() const;
    // Values outside the widgets' ranges are shown as loaded and noted in notes.
    void load(const QVariantMap &map, QStringList &notes);
    // Sets or removes its keys in map; the remaining uses start again at the number set.
    void write(QVariantMap &map) const;
    // What keeps Apply disabled; empty when nothing.
    QString problem() const;

    QSpinBox *repeatCount() const { return m_repeatCount; }
    QToolButton *repeatInfinite() const { return m_repeatInfinite; }
    QGroupBox *startGroup() const { return m_startGroup; }
    QGroupBox *expireGroup() const { return m_expireGroup; }
    // Invalid when the group is not checked.
    QDateTime start() const;
    QDateTime expire() const;

signals:
    void changed();

private:
    QGroupBox *makePeriodGroup(const QString &name, const QString &title, QTimeEdit *&time, QDateEdit *&date);

    QString m_startKey;
    QSpinBox *m_repeatCount = nullptr;
    QToolButton *m_repeatInfinite = nullptr;
    QGroupBox *m_usesGroup = nullptr;
    QGroupBox *m_startGroup = nullptr;
    QTimeEdit *m_startTime = nullptr;
    QDateEdit *m_startDate = nullptr;
    QGroupBox *m_expireGroup = nullptr;
    QTimeEdit *m_expireTime = nullptr;
    QDateEdit *m_expireDate = nullptr;
};
