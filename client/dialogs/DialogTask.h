#pragma once

#include <QDialog>
#include <QStringList>
#include <QVariantMap>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTimeEdit;
class UsePeriodBox;

// The settings of one task of the job in the editor, one page per kind. Like the trigger
// dialog it takes and gives an attribute map, hands unknown keys back unchanged and changes
// a loaded value only when the user does.
class DialogTask : public QDialog
{
    Q_OBJECT

public:
    explicit DialogTask(QWidget *parent = nullptr);

    bool setMap(const QVariantMap &map);
    QVariantMap map() const;
    QString currentKind() const;
    void setProcessNames(const QStringList &names);
    // The account programs run as when "Run as" is empty, shown as its placeholder.
    void setServiceAccount(const QString &account);
    QString problem() const;
    QString notes() const;
    // How the service will split the arguments, one per line.
    QString argumentsPreview() const;

public slots:
    void indexChanged(int index);

private:
    QWidget *makeHeader();
    QWidget *makeRunProgramPage();
    QWidget *makeEndSessionPage();
    QWidget *makeNoSettingsPage();
    QWidget *makeWakeUpPage();
    QWidget *makeEndProcessPage();
    void updateState();
    void browseProgram();
    void browseFolder();

    QVariantMap m_loaded;
    QStringList m_loadNotes;
    QComboBox *m_mode = nullptr;
    QCheckBox *m_enabled = nullptr;
    QStackedWidget *m_pages = nullptr;
    QLineEdit *m_path = nullptr;
    QLineEdit *m_args = nullptr;
    QLabel *m_argsPreview = nullptr;
    QLineEdit *m_workDir = nullptr;
    QSpinBox *m_successCode = nullptr;
    QLineEdit *m_runAs = nullptr;
    QSpinBox *m_timeLimitValue = nullptr;
    QComboBox *m_timeLimitUnit = nullptr;
    QSpinBox *m_delay = nullptr;
    QTimeEdit *m_wakeUpTime = nullptr;
    QLineEdit *m_processNames = nullptr;
    QPushButton *m_processPicker = nullptr;
    UsePeriodBox *m_usePeriod = nullptr;
    QLabel *m_problem = nullptr;
    QPushButton *m_apply = nullptr;
    QPushButton *m_cancel = nullptr;
};
