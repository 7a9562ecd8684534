#pragma once

#include "protocol/SettingsChange.h"
#include "protocol/SettingsResponse.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

// The service's settings: remote access and its port, the password, the bandwidth that
// counts as full network use, how long the log is kept, and clearing it, how much run
// history is kept, and where the metrics file goes. It is filled from a "Settings"
// answer and hands back only what the user changed, so that a setting the dialog cannot
// show faithfully is never rewritten by opening and submitting it.
class ServerSettings : public QDialog
{
    Q_OBJECT

public:
    // Sends the change; false when it could not be sent (no connection).
    using Sender = std::function<bool(const SettingsChange &change)>;

    ServerSettings(QWidget *parent, Sender sender);

    // The settings as a readable "Settings" answer gave them. An unreadable answer opens no
    // dialog, since its defaults would overwrite the real settings.
    void load(const SettingsResponse &settings);
    // The elements the user changed; none when nothing was changed.
    SettingsChange change() const;
    static bool isEmpty(const SettingsChange &change);

public slots:
    void on_pushButtonSubmit_clicked();
    void on_toolButtonClearPassword_clicked();

protected:
    void changeEvent(QEvent *event) override;
    // The questions and notes of the dialog; tests answer them without a user.
    virtual bool askYesNo(const QString &title, const QString &text);
    virtual void showWarning(const QString &title, const QString &text);

private:
    void build();
    void retranslate();
    void confirmClearLog(bool checked);
    void updatePasswordNote();
    void growToFit();
    // What the run history boxes hold and whether they can be changed.
    void loadHistoryLimits(const SettingsResponse &settings);
    // The password will be empty after submitting.
    bool leavesNoPassword() const;

    Sender m_sender;
    SettingsResponse m_loaded;
    int m_loadedPort = 0;
    int m_loadedBandwidth = 0;
    bool m_bandwidthKnown = false;
    // An older service has no such setting: the box stays disabled and sends nothing.
    bool m_keepLogsKnown = false;
    int m_loadedKeepLogs = 0;
    // The three bounds of the run history, as loaded; an older service keeps no history and
    // tells none, and then its boxes stay disabled and send nothing.
    std::optional<int> m_loadedHistoryUses;
    std::optional<int> m_loadedHistoryDays;
    std::optional<int> m_loadedHistoryMegabytes;
    // Where the service writes its metrics; nothing from an older service, which has no such
    // setting: the field stays disabled and sends nothing.
    std::optional<QString> m_loadedMetricsFile;
    bool m_passwordSet = false;
    bool m_passwordRemoved = false;

    QGroupBox *m_groupRemote = nullptr;
    QLabel *m_labelPort = nullptr;
    QLabel *m_labelPortNote = nullptr;
    QSpinBox *m_spinPort = nullptr;
    QLabel *m_labelPassword = nullptr;
    QLineEdit *m_password = nullptr;
    QToolButton *m_showPassword = nullptr;
    QToolButton *m_clearPassword = nullptr;
    QLabel *m_labelPasswordHint = nullptr;
    QLabel *m_labelNoPassword = nullptr;
    QGroupBox *m_groupNetwork = nullptr;
    QLabel *m_labelBandwidth = nullptr;
    QSpinBox *m_spinBandwidth = nullptr;
    QLabel *m_labelBandwidthNote = nullptr;
    QGroupBox *m_groupLogging = nullptr;
    QLabel *m_labelKeepLogs = nullptr;
    QSpinBox *m_spinKeepLogs = nullptr;
    QPushButton *m_clearLog = nullptr;
    QCheckBox *m_debug = nullptr;
    QGroupBox *m_groupHistory = nullptr;
    QLabel *m_labelHistoryUses = nullptr;
    QSpinBox *m_spinHistoryUses = nullptr;
    QLabel *m_labelHistoryDays = nullptr;
    QSpinBox *m_spinHistoryDays = nullptr;
    QLabel *m_labelHistoryMegabytes = nullptr;
    QSpinBox *m_spinHistoryMegabytes = nullptr;
    QLabel *m_labelHistoryNote = nullptr;
    QGroupBox *m_groupMetrics = nullptr;
    QLabel *m_labelMetricsFile = nullptr;
    QLineEdit *m_metricsFile = nullptr;
    QLabel *m_labelMetricsNote = nullptr;
    QPushButton *m_submit = nullptr;
    QPushButton *m_cancel = nullptr;
};
