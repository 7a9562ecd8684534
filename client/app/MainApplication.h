#pragma once

#include <QApplication>

#include <memory>

class FailureAlerts;
class LanguageList;
class MainWindow;

// The control client's application: identity, look, working folder, validation
// patterns, translations, splash and the main window.
class MainApplication : public QApplication
{
    Q_OBJECT

public:
    MainApplication(int &argc, char **argv);
    ~MainApplication() override;

    // Everything from the patterns to the first refresh; then run exec().
    void startUp();

    MainWindow *mainWindow() const { return m_window.get(); }
    LanguageList *languages() const { return m_languages.get(); }
    // Owned by the window.
    FailureAlerts *failureAlerts() const { return m_alerts; }

    // Identity and look, without any window: also used by the tests.
    static void setIdentity();
    static void setValidationPatterns(QCoreApplication *app);
    static void applyLook(QApplication *app);
    static QString styleSheetText();
    // The user's application data folder + organisation + application name, created.
    static QString prepareWorkingFolder();

private:
    std::unique_ptr<LanguageList> m_languages;
    std::unique_ptr<MainWindow> m_window;
    FailureAlerts *m_alerts = nullptr;
};
