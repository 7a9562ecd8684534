#pragma once

#include <QDialog>
#include <QStringList>
#include <QVariantMap>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDial;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QTimeEdit;
class UsePeriodBox;

// The settings of one trigger of the job in the editor, one page per kind. It takes and
// gives the trigger as an attribute map; keys it does not know are handed back unchanged,
// and a loaded value is only changed when the user changes it.
class DialogTrigger : public QDialog
{
    Q_OBJECT

public:
    explicit DialogTrigger(QWidget *parent = nullptr);

    // False, and nothing shown, when the map's Type is no trigger kind of the catalogue.
    bool setMap(const QVariantMap &map);
    QVariantMap map() const;
    QString currentKind() const;
    // Offered by the process name picker.
    void setProcessNames(const QStringList &names);
    // What keeps Apply disabled, and what the user should know about the values.
    QString problem() const;
    QString notes() const;

public slots:
    void indexChanged(int index);
    void on_toolButtonSetCurrent_clicked();

private:
    QWidget *makeHeader();
    QWidget *makeCountdownPage();
    QWidget *makeSchedulePage();
    QWidget *makeUsagePage();
    QWidget *makeProcessPage();
    QWidget *makeRepeatRow();
    void updateState();

    QVariantMap m_loaded;
    QStringList m_loadNotes;
    QComboBox *m_mode = nullptr;
    QCheckBox *m_enabled = nullptr;
    QStackedWidget *m_pages = nullptr;
    QDial *m_dials[4] = {};
    QSpinBox *m_countdown[4] = {};
    QTabWidget *m_timeTabs = nullptr;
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
    UsePeriodBox *m_usePeriod = nullptr;
    QSpinBox *m_reUseValue = nullptr;
    QComboBox *m_reUseUnit = nullptr;
    QLabel *m_nextRuns = nullptr;
    QLabel *m_problem = nullptr;
    QPushButton *m_apply = nullptr;
    QPushButton *m_cancel = nullptr;
};
