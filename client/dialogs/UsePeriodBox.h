#pragma once

#include <QDateTime>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

class FieldProblems;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QSpinBox;
class QTimeEdit;
class UsesSpinBox;

// What every trigger and task has besides its kind's settings: how often it runs, for a
// trigger the pause after each run, and the optional period from Start to Expire. The
// trigger keeps its start under "Start", the task under "Begin"; the trigger may be used
// up to 100 times, the task up to 99.
class UsePeriodBox : public QWidget
{
    Q_OBJECT

public:
    UsePeriodBox(int maximumUses, const QString &startKey, bool reUsePause, QWidget *parent = nullptr);

    // The keys this box reads and writes.
    QStringList keys() const;
    // Values outside the widgets' ranges are shown as loaded and noted in notes.
    void load(const QVariantMap &map, QStringList &notes);
    // Sets or removes its keys in map; the remaining uses start again at the number set.
    void write(QVariantMap &map) const;
    // Expire must come after the start.
    void addChecks(FieldProblems *problems);
    QString problem() const;

    // The kind's first number of uses (UsesSpinBox::Unlimited for every time); kept once the
    // user has chosen a number.
    void setDefaultUses(int uses);
    bool usesChosen() const { return m_usesChosen; }
    // The kind's first pause after each run, in minutes (0: none); kept once the user has
    // set one.
    void setDefaultPause(int minutes);
    // Off where the kind runs once whatever the number says; why says so to the user.
    void setUsesApply(bool applies, const QString &why = QString());

    UsesSpinBox *uses() const { return m_uses; }
    QSpinBox *reUseValue() const { return m_reUseValue; }
    QGroupBox *startGroup() const { return m_startGroup; }
    QGroupBox *expireGroup() const { return m_expireGroup; }
    // Invalid when the group is not checked.
    QDateTime start() const;
    QDateTime expire() const;

signals:
    void changed();

private:
    QGroupBox *makePeriodGroup(const QString &name, const QString &title, QTimeEdit *&time, QDateEdit *&date);
    void updateDependents();

    QString m_startKey;
    bool m_hasReUsePause = false;
    // The number written while "every time" is shown: the one loaded, so that a document's
    // value survives opening and applying.
    int m_countWhileUnlimited = 1;
    bool m_settingDefault = false;
    bool m_usesChosen = false;
    bool m_pauseChosen = false;
    bool m_usesApply = true;
    QString m_usesWhy;
    UsesSpinBox *m_uses = nullptr;
    QSpinBox *m_reUseValue = nullptr;
    QComboBox *m_reUseUnit = nullptr;
    QGroupBox *m_startGroup = nullptr;
    QTimeEdit *m_startTime = nullptr;
    QDateEdit *m_startDate = nullptr;
    QGroupBox *m_expireGroup = nullptr;
    QTimeEdit *m_expireTime = nullptr;
    QDateEdit *m_expireDate = nullptr;
    QWidget *m_messageHolder = nullptr;
};
