#pragma once

#include "dialogs/ItemDialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class ElidedLabel;
class QTimeEdit;

// The settings of one task of the job in the editor, one page per kind.
class DialogTask : public ItemDialog
{
    Q_OBJECT

public:
    explicit DialogTask(QWidget *parent = nullptr);

    void setProcessNames(const QStringList &names);
    // The account programs run as when "Run as" is empty, shown as its placeholder.
    void setServiceAccount(const QString &account);
    // How the service will split the arguments, one per line.
    QString argumentsPreview() const;

protected:
    QStringList pageKeys() const override;
    void loadPage(const QString &kind, const QString &page, const QVariantMap &map, QStringList &notes) override;
    void writePage(const QString &kind, const QString &page, QVariantMap &map) const override;
    void refresh() override;

private:
    QWidget *makeRunProgramPage();
    QWidget *makeEndSessionPage();
    QWidget *makeNoSettingsPage();
    QWidget *makeWakeUpPage();
    QWidget *makeEndProcessPage();
    void browseProgram();
    void browseFolder();

    QLineEdit *m_path = nullptr;
    QLineEdit *m_args = nullptr;
    ElidedLabel *m_argsPreview = nullptr;
    QLineEdit *m_workDir = nullptr;
    QSpinBox *m_successCode = nullptr;
    QLineEdit *m_runAs = nullptr;
    QSpinBox *m_timeLimitValue = nullptr;
    QComboBox *m_timeLimitUnit = nullptr;
    QSpinBox *m_delay = nullptr;
    QTimeEdit *m_wakeUpTime = nullptr;
    QLineEdit *m_processNames = nullptr;
    QPushButton *m_processPicker = nullptr;
};
