/*
 * Checks the main window's tray behaviour, its minimizing, its opacity menu and which settings it
 * restores and writes, on a QuietWindow and a WindowWidgets accessor built fresh for each test
 * function. initTestCase points QSettings' native user scope at a temporary folder, so init can
 * clear the settings and makeWindow can build a window from empty ones. Tests that need stored
 * values in place before the window reads them drop the window, write with QSettings, then call
 * makeWindow again. Saving is checked by destroying the window and reading the keys back. The
 * static WindowOptions helpers are checked directly through table-driven data functions.
 */
#include "QuietWindow.h"
#include "WindowWidgets.h"

#include "app/MainApplication.h"
#include "desktop/GlobalSettings.h"
#include "mainwindow/OpacityMenu.h"
#include "mainwindow/WindowOptions.h"

#include <QMenuBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The main window as a window: the tray, minimizing, the opacity menu, and what the
// window and its connection panel keep between runs.
class TestWindowOptions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void trayActivation_data();
    void trayActivation();
    void minimizing_data();
    void minimizing();
    void opacityEntry_data();
    void opacityEntry();
    void opacityMenu_data();
    void opacityMenu();
    void platformHonoursOpacityAndStayOnTop_data();
    void platformHonoursOpacityAndStayOnTop();
    void opacityMenuWhereThePlatformIgnoresIt();
    void reachablePosition_data();
    void reachablePosition();
    void restoreSanitisesStoredValues();
    void savingWritesTheKeys();

private:
    void makeWindow();

    // Holds the settings for the whole run and must outlive every QSettings object pointed at it,
    // so it is a member, not a local.
    QTemporaryDir m_config;
    std::unique_ptr<QuietWindow> m_window;
    // Built over m_window, so every teardown resets it first, before the window it reads from.
    std::unique_ptr<WindowWidgets> m_widgets;
};

void TestWindowOptions::initTestCase()
{
    // Set before any QSettings is made, as QSettings() with no arguments takes its organisation
    // and application names from the application.
    MainApplication::setIdentity();
    // If no temporary folder could be made, the run stops here, before setPath.
    QVERIFY(m_config.isValid());
    // Redirects the native user-scope settings into the temporary folder, so clearing them in init
    // touches only the test's own files.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config.path());
    MainApplication::setValidationPatterns(qApp);
}

void TestWindowOptions::init()
{
    // Cleared before makeWindow so every test function starts from the defaults the window falls
    // back to.
    QSettings().clear();
    makeWindow();
}

void TestWindowOptions::cleanup()
{
    // The widget accessor goes first, while the window it points into still exists.
    m_widgets.reset();
    m_window.reset();
}

void TestWindowOptions::makeWindow()
{
    // The order matters to the restore tests: setUp, then restoreSettings from whatever QSettings
    // holds at that moment, then the accessor over the finished window.
    m_window = std::make_unique<QuietWindow>();
    m_window->setUp();
    m_window->restoreSettings();
    m_widgets = std::make_unique<WindowWidgets>(m_window.get());
}

// Only a single click (Trigger) brings the window back; the context menu, a double click and a
// middle click leave it hidden.
void TestWindowOptions::trayActivation_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("restores");
    QTest::newRow("single click") << int(QSystemTrayIcon::Trigger) << true;
    QTest::newRow("context menu") << int(QSystemTrayIcon::Context) << false;
    QTest::newRow("double click") << int(QSystemTrayIcon::DoubleClick) << false;
    QTest::newRow("middle click") << int(QSystemTrayIcon::MiddleClick) << false;
}

void TestWindowOptions::trayActivation()
{
    QFETCH(int, reason);
    QFETCH(bool, restores);
    QSystemTrayIcon *tray = m_widgets->trayIcon();
    // A fresh window starts hidden, so a visible window afterwards can only come from the
    // activation.
    QVERIFY(!m_window->isVisible());
    // Emits the icon's own activated signal, so the window reacts as it would to a click, with no
    // real system tray needed.
    emit tray->activated(QSystemTrayIcon::ActivationReason(reason));
    QCOMPARE(m_window->isVisible(), restores);
    // The icon stays hidden in every row, whether the window came back or not.
    QVERIFY(!tray->isVisible());
    // A restored window keeps its frame.
    QVERIFY(!(m_window->windowFlags() & Qt::FramelessWindowHint));
}

void TestWindowOptions::minimizing_data()
{
    // toTray is the MinimizeToTray setting, trayExists the window's tray field, and hidden whether
    // minimizing hid the window and showed the icon.
    QTest::addColumn<bool>("toTray");
    QTest::addColumn<bool>("trayExists");
    QTest::addColumn<bool>("hidden");
    QTest::newRow("to the tray") << true << true << true;
    QTest::newRow("normally") << false << true << false;
    // Hidden with no tray to bring it back, the window would be lost.
    QTest::newRow("to the tray, but there is none") << true << false << false;
}

void TestWindowOptions::minimizing()
{
    QFETCH(bool, toTray);
    QFETCH(bool, trayExists);
    QFETCH(bool, hidden);
    GlobalSettings::instance().setValue(GlobalSettings::MinimizeToTray, toTray);
    // Tells the window whether a system tray is there; false makes minimizing act normally even
    // with MinimizeToTray on, as the last row expects.
    m_window->tray = trayExists;
    m_window->show();
    // Minimizing is only tried on a window the platform has actually exposed.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QSystemTrayIcon *tray = m_widgets->trayIcon();

    // With the settings cleared, the key reads as its default, true; only a trip to the tray turns
    // it false, as the compare after minimizeWindow expects.
    QVERIFY(GlobalSettings::instance().value(GlobalSettings::TrayIconHintShown, true).toBool());
    m_window->minimizeWindow();
    QCOMPARE(tray->isVisible(), hidden);
    QCOMPARE(m_window->isHidden(), hidden);
    // The hint goes with the first trip to the tray only.
    QCOMPARE(GlobalSettings::instance().value(GlobalSettings::TrayIconHintShown, true).toBool(), !hidden);
    // Rows where the window stayed up have no tray icon to click, so they end here.
    if (!hidden)
        return;

    // Back from the tray, a Trigger click shows the window, hides the icon and keeps the frame, as
    // in trayActivation.
    emit tray->activated(QSystemTrayIcon::Trigger);
    QVERIFY(m_window->isVisible());
    QVERIFY(!tray->isVisible());
    QVERIFY(!(m_window->windowFlags() & Qt::FramelessWindowHint));
}

void TestWindowOptions::opacityEntry_data()
{
    QTest::addColumn<double>("opacity");
    QTest::addColumn<int>("entry");
    // Entries 0 to 3 stand for 25%, 50%, 75% and 100%: 0.6 maps to entry 1, 0.2 lies below the
    // lowest quarter and still maps to entry 0, and 1.5 lies above 1.0 and maps to entry 3.
    QTest::newRow("0.6 -> 50%") << 0.6 << 1;
    QTest::newRow("0.2 -> 25%") << 0.2 << 0;
    QTest::newRow("1.0 -> 100%") << 1.0 << 3;
    QTest::newRow("0.75 -> 75%") << 0.75 << 2;
    QTest::newRow("0.25 -> 25%") << 0.25 << 0;
    QTest::newRow("out of range -> 100%") << 1.5 << 3;
    // Checks the reverse mapping, entry n to (n + 1) * 0.25 (entry 2 gives 0.75), once in the data
    // function rather than once per row.
    for (int entry = 0; entry < 4; ++entry)
        QCOMPARE(WindowOptions::opacityOfEntry(entry), (entry + 1) * 0.25);
}

void TestWindowOptions::opacityEntry()
{
    QFETCH(double, opacity);
    QFETCH(int, entry);
    QCOMPARE(WindowOptions::opacityEntry(opacity), entry);
}

void TestWindowOptions::opacityMenu_data()
{
    QTest::addColumn<double>("opacity");
    QTest::addColumn<bool>("onTop");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<int>("choice");
    QTest::addColumn<double>("opacityAfter");
    QTest::addColumn<bool>("onTopAfter");
    // choice is the data value of the action to apply: 0 to 3 are the opacity entries and 4 the
    // stay-on-top toggle, which the last two rows switch on and off. checked lists the texts of
    // the checked actions in menu order, joined by a bar.
    QTest::newRow("0.6 shows 50%, choose 75%") << 0.6 << false << "Opacity 50%" << 2 << 0.75 << false;
    QTest::newRow("full, choose 25%") << 1.0 << false << "Opacity 100%" << 0 << 0.25 << false;
    QTest::newRow("stay on top, on") << 1.0 << false << "Opacity 100%" << 4 << 1.0 << true;
    QTest::newRow("stay on top, off") << 0.5 << true << "Opacity 50%|Stay On Top" << 4 << 0.5 << false;
}

void TestWindowOptions::opacityMenu()
{
    QFETCH(double, opacity);
    QFETCH(bool, onTop);
    QFETCH(QString, checked);
    QFETCH(int, choice);
    QFETCH(double, opacityAfter);
    QFETCH(bool, onTopAfter);
    // Flags and opacity are set before the menu is built, so its check marks come from them.
    m_window->setWindowFlags(onTop ? m_window->windowFlags() | Qt::WindowStaysOnTopHint
                                   : m_window->windowFlags() & ~Qt::WindowStaysOnTopHint);
    m_window->setWindowOpacity(opacity);

    OpacityMenu menu(m_window.get());
    QStringList shown;
    QAction *chosen = nullptr;
    for (QAction *action : menu.actions()) {
        if (action->isChecked())
            shown << action->text();
        // Separators are skipped because their empty data would read as 0 through toInt, the same
        // value as the 25% entry.
        if (!action->isSeparator() && action->data().toInt() == choice)
            chosen = action;
    }
    QCOMPARE(shown.join(QLatin1Char('|')), checked);
    QVERIFY(chosen);
    menu.apply(chosen);
    // Compared in whole percent, so an opacity read back with less precision than it was set with
    // still matches.
    QCOMPARE(qRound(m_window->windowOpacity() * 100), qRound(opacityAfter * 100));
    QCOMPARE(bool(m_window->windowFlags() & Qt::WindowStaysOnTopHint), onTopAfter);
    // Only applying the stay-on-top entry leaves the window visible; the opacity entries leave it
    // as it was, hidden.
    QCOMPARE(m_window->isVisible(), choice == OpacityMenu::StayOnTopEntry);

    // Applying no action changes nothing: the opacity stays where the chosen entry put it.
    menu.apply(nullptr);
    QCOMPARE(qRound(m_window->windowOpacity() * 100), qRound(opacityAfter * 100));
}

void TestWindowOptions::platformHonoursOpacityAndStayOnTop_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("honoured");
    // The platform name is matched without regard to case ('Wayland' as 'wayland'), and an empty
    // name counts as not honouring.
    QTest::newRow("X11") << "xcb" << true;
    QTest::newRow("Wayland") << "wayland" << false;
    QTest::newRow("Wayland with EGL") << "wayland-egl" << false;
    QTest::newRow("Wayland, other case") << "Wayland" << false;
    QTest::newRow("full-screen EGL") << "eglfs" << false;
    QTest::newRow("frame buffer") << "linuxfb" << false;
    QTest::newRow("remote viewer") << "vnc" << false;
    // The tests' platform keeps what the window is told, as X11 does.
    QTest::newRow("offscreen") << "offscreen" << true;
    QTest::newRow("none yet") << "" << false;
}

void TestWindowOptions::platformHonoursOpacityAndStayOnTop()
{
    QFETCH(QString, platform);
    QFETCH(bool, honoured);
    QCOMPARE(WindowOptions::honoursOpacityAndStayOnTop(platform), honoured);
}

void TestWindowOptions::opacityMenuWhereThePlatformIgnoresIt()
{
    // Starts fully opaque, so the check after the trigger shows whether the 25% entry had any
    // effect.
    m_window->setWindowOpacity(1.0);
    auto *bar = new QMenuBar(m_window.get());
    // false builds the menu as on a platform that ignores opacity and stay on top, so each of its
    // own entries is hidden.
    auto *menu = new OpacityMenu(m_window.get(), false);
    // Added to a menu bar so the menu's own action has a visibility to check.
    bar->addMenu(menu);
    QAction *quarter = nullptr;
    for (QAction *action : menu->actions()) {
        QVERIFY2(!action->isVisible(), qPrintable(action->text()));
        if (action->data().toInt() == 0 && !action->isSeparator())
            quarter = action;
    }
    // Nothing left to offer: the menu bar does not show an empty View menu.
    QVERIFY(!menu->menuAction()->isVisible());
    QVERIFY(quarter);
    // Triggering the hidden 25% entry anyway leaves the opacity at 1.0 and stay on top off.
    quarter->trigger();
    QCOMPARE(m_window->windowOpacity(), 1.0);
    QVERIFY(!(m_window->windowFlags() & Qt::WindowStaysOnTopHint));

    // An entry that the menu gets besides its own brings it back, and acts by itself.
    QAction *other = menu->addAction(QStringLiteral("Event log"));
    // Adding an entry of another kind makes the menu's action visible again.
    QVERIFY(menu->menuAction()->isVisible());
    // A menu that does offer the options gets the same entry: its empty data would read as 0, like
    // the 25% entry, yet triggering it leaves the opacity at 1.0.
    OpacityMenu offered(m_window.get(), true);
    offered.addAction(other);
    other->trigger();
    QCOMPARE(m_window->windowOpacity(), 1.0);
    // A language change makes the menu set its texts again; the added entry keeps the text it was
    // given.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&offered, &change);
    QCOMPARE(other->text(), QStringLiteral("Event log"));
}

void TestWindowOptions::reachablePosition_data()
{
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QPoint>("expected");
    // On a 1920 by 1080 screen a position is kept only while x and y are not negative and at most
    // width - 50 and height - 50: x 1870 is kept, 1871 is not, and y 1031 is one past 1030.
    // Anything else falls back to (50, 50).
    QTest::newRow("inside") << QPoint(100, 200) << QPoint(100, 200);
    QTest::newRow("negative x") << QPoint(-1, 200) << QPoint(50, 50);
    QTest::newRow("negative y") << QPoint(100, -5) << QPoint(50, 50);
    QTest::newRow("right edge minus 50") << QPoint(1870, 10) << QPoint(1870, 10);
    QTest::newRow("beyond right edge minus 50") << QPoint(1871, 10) << QPoint(50, 50);
    QTest::newRow("beyond bottom edge minus 50") << QPoint(10, 1031) << QPoint(50, 50);
}

void TestWindowOptions::reachablePosition()
{
    QFETCH(QPoint, position);
    QFETCH(QPoint, expected);
    QCOMPARE(WindowOptions::reachablePosition(position, QSize(1920, 1080)), expected);
}

void TestWindowOptions::restoreSanitisesStoredValues()
{
    // The window from init is dropped first, so the values written next are in place before
    // makeWindow reads them.
    m_widgets.reset();
    m_window.reset();
    {
        // Scoped so this QSettings is destroyed, and its writes saved, before the window is built.
        QSettings settings;
        settings.clear();
        // Out-of-range or empty values, plus ConnectOnStartup to show that a valid value still
        // comes through.
        settings.setValue(QStringLiteral("Window/Opacity"), 0.1);
        settings.setValue(QStringLiteral("Network/RecentHosts"), QStringList());
        settings.setValue(QStringLiteral("Network/ConnectionProtocol"), 0);
        settings.setValue(QStringLiteral("Network/ServerPort"), 80);
        settings.setValue(QStringLiteral("Network/ConnectOnStartup"), true);
    }
    makeWindow();
    const WindowWidgets &ui = *m_widgets;
    GlobalSettings &store = GlobalSettings::instance();
    // 0.1 lies below the lowest menu entry and comes back as 1.0, not raised to 0.25.
    QCOMPARE(store.value(GlobalSettings::WindowOpacity).toDouble(), 1.0);
    // An empty host list becomes the single entry localhost.
    QCOMPARE(ui.comboBoxServerHost()->count(), 1);
    QCOMPARE(ui.comboBoxServerHost()->itemText(0), QStringLiteral("localhost"));
    // Protocol 0 selects LNP, and with it the TCP address fields are disabled.
    QVERIFY(ui.radioButtonLNP()->isChecked());
    QVERIFY(!ui.widgetTCPAddress()->isEnabled());
    // Port 80 comes back as 1025.
    QCOMPARE(ui.spinBoxServerPort()->value(), 1025);
    QVERIFY(ui.checkBoxAutoConnect()->isChecked());

    m_widgets.reset();
    m_window.reset();
    // The settings are not cleared here; only these two keys change from the first pass.
    QSettings().setValue(QStringLiteral("Window/Opacity"), 0.333);
    QSettings().setValue(QStringLiteral("Network/ConnectionProtocol"), 1);
    makeWindow();
    // 0.333 is kept but cut to two decimals, 0.33.
    QCOMPARE(store.value(GlobalSettings::WindowOpacity).toDouble(), 0.33);
    QVERIFY(m_widgets->radioButtonTCP()->isChecked());
}

void TestWindowOptions::savingWritesTheKeys()
{
    const WindowWidgets &ui = *m_widgets;
    ui.comboBoxServerHost()->clear();
    // A duplicate host: the saved list keeps the first of each name, in order, a then b.
    ui.comboBoxServerHost()->addItems({"a", "b", "a"});
    ui.radioButtonTCP()->setChecked(true);
    ui.spinBoxServerPort()->setValue(50000);
    // Set just before the window is destroyed, which is when the keys below are written.
    m_window->setWindowOpacity(0.756);
    m_widgets.reset();
    m_window.reset();

    QSettings settings;
    // Any saved run marks the next start as not the first.
    QCOMPARE(settings.value(QStringLiteral("IsFirstStart")).toBool(), false);
    QCOMPARE(settings.value(QStringLiteral("Network/RecentHosts")).toStringList(), (QStringList{"a", "b"}));
    QCOMPARE(settings.value(QStringLiteral("Network/ConnectionProtocol")).toInt(), 1);
    QCOMPARE(settings.value(QStringLiteral("Network/ServerPort")).toInt(), 50000);
    QCOMPARE(settings.value(QStringLiteral("Window/StayOnTop")).toBool(), false);
    // These keys must exist after saving even though the test never set them.
    for (const char *key : {"MinimizeToTray", "DisableSplashScreen", "Window/RestoreLayout", "Window/RestoreGeometry",
                            "StartMinimized", "Network/AutoVersionCheck"})
        QVERIFY2(settings.contains(QLatin1String(key)), key);
    QCOMPARE(settings.value(QStringLiteral("Window/RestoreLayout")).toBool(), true);
    // The window layout is kept because restoring it is on by default; the geometry is not.
    QVERIFY(settings.contains(QStringLiteral("Window/State")));
    QVERIFY(!settings.contains(QStringLiteral("Window/Geometry")));
}

QTEST_MAIN(TestWindowOptions)
#include "TestWindowOptions.moc"
