/*
 * Declares the trigger editor. ItemDialog supplies the kind box, the page stack, the use-period
 * box and Apply, and this class overrides the hooks that build, load, write and annotate its four
 * pages.
 */
#pragma once

#include "dialogs/ItemDialog.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDial;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimeEdit;

// The settings of one trigger of the job in the editor, one page per kind, with a preview of
// when a countdown or schedule fires next.
class DialogTrigger : public ItemDialog
{
    Q_OBJECT

public:
    explicit DialogTrigger(QWidget *parent = nullptr);

    // Offered by the process name picker.
    void setProcessNames(const QStringList &names);

public slots:
    // Connected by name to the tool button toolButtonSetCurrent, and sets the time of day to now.
    void on_toolButtonSetCurrent_clicked();

protected:
    QStringList pageKeys() const override;
    void loadPage(const QString &kind, const QString &page, const QVariantMap &map, QStringList &notes) override;
    void writePage(const QString &kind, const QString &page, QVariantMap &map) const override;
    int defaultUses() const override;
    void kindChanged(const QString &kind) override;
    void refresh() override;
    QStringList pageNotes() const override;

private:
    QWidget *makeCountdownPage();
    QWidget *makeSchedulePage();
    QWidget *makeUsagePage();
    QWidget *makeProcessPage();
    bool isOneTime() const;
    void modeChanged();

    // Indices 0 to 3 are days, hours, minutes and seconds, in the order of CountdownKeys; each
    // dial pairs with the spin box at the same index.
    QDial *m_dials[4] = {};
    QSpinBox *m_countdown[4] = {};
    // Tab 0 is Weekly and tab 1 is One time.
    QTabWidget *m_timeTabs = nullptr;
    QFrame *m_dayBox = nullptr;
    // Index 0 is Monday through index 6 Sunday, stored as Day1 to Day7.
    QPushButton *m_days[7] = {};
    QDateEdit *m_oneTimeDate = nullptr;
    QTimeEdit *m_setTime = nullptr;
    QCheckBox *m_triggerMissed = nullptr;
    QLabel *m_usageTitle = nullptr;
    QDial *m_usageDial = nullptr;
    QSpinBox *m_threshold = nullptr;
    QComboBox *m_condition = nullptr;
    QSpinBox *m_usageTimeValue = nullptr;
    QComboBox *m_usageTimeUnit = nullptr;
    QComboBox *m_processCondition = nullptr;
    QLineEdit *m_processNames = nullptr;
    QPushButton *m_processPicker = nullptr;
    QCheckBox *m_oneSuffices = nullptr;
    QLabel *m_nextRuns = nullptr;
};
