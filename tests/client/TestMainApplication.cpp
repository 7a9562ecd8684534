/*
 * Runs MainApplication's start-up on the program's own application object, with settings and data
 * redirected to temporary folders. It checks that stored options shape the window, working folder,
 * languages and palette. main builds the application, then passes it by reference to the single
 * test.
 */
#include "WindowWidgets.h"

#include "app/MainApplication.h"
#include "desktop/GlobalSettings.h"
#include "desktop/LanguageList.h"
#include "mainwindow/MainWindow.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// Start-up as the program runs it, on the application object of the program itself.
class TestMainApplication : public QObject
{
    Q_OBJECT

public:
    TestMainApplication(MainApplication &app, const QString &home) : m_app(app), m_home(home) {}

private slots:
    void startUpFollowsTheStoredOptions();

private:
    MainApplication &m_app;
    QString m_home;
};

void TestMainApplication::startUpFollowsTheStoredOptions()
{
    {
        // The scope ends QSettings before startUp, so the values are written by the time it reads
        // them.
        QSettings settings;
        settings.setValue(QStringLiteral("DisableSplashScreen"), true);
        settings.setValue(QStringLiteral("Window/StayOnTop"), true);
        settings.setValue(QStringLiteral("Window/Opacity"), 0.5);
        settings.setValue(QStringLiteral("Network/ConnectionProtocol"), 1);
    }
    m_app.startUp();
    MainWindow *window = m_app.mainWindow();
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("Vestrel Pro - Client"));
    QVERIFY(window->windowFlags() & Qt::WindowStaysOnTopHint);
    // No splash: the window is there at once, with its stored opacity.
    QVERIFY(window->isVisible());
    // 0.5 times 100 rounds to 50; comparing integers avoids an exact floating-point match.
    QCOMPARE(qRound(window->windowOpacity() * 100), 50);
    QVERIFY(window->session()->refreshTimer().isActive());
    // The stored protocol 1 selects the TCP radio button.
    QVERIFY(WindowWidgets(window).radioButtonTCP()->isChecked());

    // The folder is created under XDG_DATA_HOME, and start-up makes it the current path.
    const QString folder = m_home + QStringLiteral("/Lumenfold/Vestrel Pro - Client");
    QVERIFY(QDir(folder).exists());
    QCOMPARE(QDir::currentPath(), folder);
    QVERIFY(!m_app.property("valid_xmlentry").toString().isEmpty());
    QVERIFY(m_app.languages());
    QCOMPARE(m_app.languages()->entries().constFirst().code, QStringLiteral("en_UK"));
    QCOMPARE(QApplication::palette().color(QPalette::Active, QPalette::Window), QColor(QStringLiteral("#fbfbfb")));
}

int main(int argc, char *argv[])
{
    QTemporaryDir config;
    QTemporaryDir data;
    // Both variables must be set before MainApplication is constructed for it to use them.
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    MainApplication app(argc, argv);
    // Settings point at the temporary folder before the test writes any value.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    TestMainApplication test(app, data.path());
    return QTest::qExec(&test, argc, argv);
}

#include "TestMainApplication.moc"
