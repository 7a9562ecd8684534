#pragma once

#include <QDialog>
#include <QPointer>
#include <QUrl>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTextBrowser;
class QTreeWidget;
class VersionCheck;

// The client's own options: start-up and window behaviour, starting at login, the
// update check, the language, and a page about the program and its folders. The
// language and the login start take effect at once; the rest on "Save".
class ClientSettings : public QDialog
{
    Q_OBJECT

public:
    // check: the window's version check, for "Check now"; program: what starts at login.
    ClientSettings(QWidget *parent, VersionCheck *check, const QString &program);

    // Writes the seven options to the settings store.
    void save();
    // Opens on the page about the program and its folders.
    void showInfoPage();

public slots:
    void on_pushButtonUpdate_clicked();
    void on_textBrowser_anchorClicked(const QUrl &link);
    void checkBoxEnableAutoStart();
    void retranslate();

protected:
    void changeEvent(QEvent *event) override;
    // The login start could not be switched; tests see it without a user.
    virtual void showAutoStartFailure();
    virtual void openLink(const QUrl &link);

private:
    void build();
    void fillLanguages();
    void selectCurrentLanguage();
    void load();
    void retranslateTexts();
    QString infoPage() const;

    QPointer<VersionCheck> m_check;
    QString m_program;

    QListWidget *m_list = nullptr;
    QStackedWidget *m_stack = nullptr;
    QCheckBox *m_autoStart = nullptr;
    QCheckBox *m_disableSplash = nullptr;
    QCheckBox *m_startMinimized = nullptr;
    QCheckBox *m_restoreLayout = nullptr;
    QCheckBox *m_restoreGeometry = nullptr;
    QCheckBox *m_minimizeToTray = nullptr;
    QCheckBox *m_notifyOnFailure = nullptr;
    QCheckBox *m_autoVersionCheck = nullptr;
    QPushButton *m_checkNow = nullptr;
    QTreeWidget *m_locale = nullptr;
    QLabel *m_translator = nullptr;
    QTextBrowser *m_info = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
};
