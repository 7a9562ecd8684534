/*
 * Checks the main window's menu bar: mnemonics and tips, which entries are enabled, and what their
 * keys send. Each test gets a fresh window from the fixture. connectAndList fakes a connection and
 * a list of two jobs: "Backup" is enabled and idle, "Mail" is disabled and its task's running flag
 * is chosen. Keys go to the active window, and requests are compared as the raw text recorded.
 */
#include "QuietWindow.h"
#include "WindowFixture.h"
#include "WindowWidgets.h"

#include "app/MainApplication.h"
#include "net/ServerSession.h"

#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Mail is row 1 and the tests select it: its disabled state gives "Ena&ble job", and running=true
// gives Stop something to stop.
QString jobList(bool running)
{
    return QStringLiteral("<Response Type='Refresh'><JobList>"
                          "<Job Name='Backup' Enabled='1'><Task Type='RunProgram' Enabled='1' Running='0'/></Job>"
                          "<Job Name='Mail' Enabled='0'><Task Type='RunProgram' Enabled='1' Running='%1'/></Job>"
                          "</JobList></Response>")
        .arg(running ? 1 : 0);
}

QChar mnemonic(const QString &text)
{
    // The letter after the first '&', lowercased: "&Disable job" gives 'd'. Text without '&', or
    // ending in it, gives a null QChar, which the checks reject.
    const qsizetype at = text.indexOf(QLatin1Char('&'));
    return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toLower() : QChar();
}

} // namespace

// The window's menus: every function has an entry with a mnemonic and a tip, the entries
// go on and off with the window's buttons, and their keys do what the buttons do.
class TestMainMenuBar : public QObject, protected WindowFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyEntryHasAMnemonicAndATip();
    void entriesFollowTheWindow();
    void keysActAsTheOverview_data();
    void keysActAsTheOverview();
    void keysOfRowsAreOffInTheEditor();
    void panelsComeForwardWithTheFocus();
    void quitEndsTheProgram();
    void aboutOpensTheInfoPage();

private:
    QAction *action(const char *name) const
    {
        auto *found = m_window->findChild<QAction *>(QLatin1String(name));
        // Stops the run with the name, instead of failing later on a null pointer.
        if (!found)
            qFatal("no action %s", name);
        return found;
    }
    void connectAndList(bool running)
    {
        emit m_window->session()->client()->connectionChanged(true);
        m_window->session()->onHandleResponse(jobList(running));
    }
    void showWindow()
    {
        m_window->show();
        m_window->activateWindow();
        // Shortcuts fire only in the active window, so this waits until the window is active.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }
    // Unlike the history test, this keeps the full text and does not clear; callers clear
    // m_requests themselves.
    QStringList sent() const
    {
        QStringList texts;
        for (const QList<QVariant> &request : std::as_const(*m_requests))
            texts << request.at(0).toString();
        return texts;
    }
};

void TestMainMenuBar::initTestCase()
{
    QVERIFY(prepareWindows());
}

void TestMainMenuBar::init()
{
    openWindow();
}

void TestMainMenuBar::cleanup()
{
    closeWindow();
}

void TestMainMenuBar::everyEntryHasAMnemonicAndATip()
{
    connectAndList(false);
    // A selected row gives the row entries their texts and states before the menus are read.
    m_widgets->scheduleView()->setCurrentItem(m_widgets->scheduleView()->topLevelItem(0));
    QSet<QChar> menuKeys;
    QStringList titles;
    for (QAction *menuAction : m_window->menuBar()->actions()) {
        QMenu *menu = menuAction->menu();
        QVERIFY(menu);
        titles << menu->title().remove(QLatin1Char('&'));
        const QChar key = mnemonic(menu->title());
        // Menu titles need distinct mnemonics across the whole bar; entries need them only within
        // their menu.
        QVERIFY2(!key.isNull() && !menuKeys.contains(key), qPrintable(menu->title()));
        menuKeys.insert(key);
        // Gives any handler that updates a menu on opening the chance to do so before its entries
        // are read.
        emit menu->aboutToShow();
        QSet<QChar> entryKeys;
        for (QAction *entry : menu->actions()) {
            if (entry->isSeparator())
                continue;
            const QString text = entry->text();
            // View's entries are exempt from the status tip here and from mnemonics below.
            QVERIFY2(!entry->statusTip().isEmpty() || menu->objectName() == QLatin1String("menuView"),
                     qPrintable(text));
            QVERIFY2(!entry->toolTip().isEmpty(), qPrintable(text));
            if (menu->objectName() == QLatin1String("menuView"))
                continue;
            const QChar entryKey = mnemonic(text);
            QVERIFY2(!entryKey.isNull() && !entryKeys.contains(entryKey), qPrintable(text));
            entryKeys.insert(entryKey);
        }
    }
    QCOMPARE(titles, (QStringList{"Job", "Server", "View", "Window", "Settings", "Help"}));
    QCOMPARE(action("actionNewJob")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
    QCOMPARE(action("actionQuit")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    // The overview's words for the row.
    QCOMPARE(action("actionToggleJob")->text(), QStringLiteral("&Disable job"));
    m_widgets->scheduleView()->setCurrentItem(m_widgets->scheduleView()->topLevelItem(1)->child(0));
    QCOMPARE(action("actionRunNow")->text(), QStringLiteral("&Run this task now"));
}

void TestMainMenuBar::entriesFollowTheWindow()
{
    const char *const rowActions[] = {"actionRunNow",       "actionEditJob",   "actionToggleJob",
                                      "actionDuplicateJob", "actionDeleteJob", "actionStop"};
    const auto enabled = [this](const char *name) { return action(name)->isEnabled(); };
    // Not connected: only the connection can be made.
    QVERIFY(enabled("actionConnect"));
    for (const char *name :
         {"actionNewJob", "actionDisconnect", "actionServerSettings", "actionShowEventLog", "actionShowActivity"})
        QVERIFY2(!enabled(name), name);
    for (const char *name : rowActions)
        QVERIFY2(!enabled(name), name);

    // Connected without a row: a new job, the server's menu and the panels.
    connectAndList(false);
    for (const char *name :
         {"actionNewJob", "actionDisconnect", "actionServerSettings", "actionShowEventLog", "actionShowActivity"})
        QVERIFY2(enabled(name), name);
    QVERIFY(!enabled("actionConnect"));
    for (const char *name : rowActions)
        QVERIFY2(!enabled(name), name);

    // A job row: what it allows; Stop only once something runs, Duplicate not on a task.
    ScheduleView *view = m_widgets->scheduleView();
    view->setCurrentItem(view->topLevelItem(1));
    for (const char *name : rowActions)
        QCOMPARE(enabled(name), qstrcmp(name, "actionStop") != 0);
    QCOMPARE(action("actionToggleJob")->text(), QStringLiteral("Ena&ble job"));
    // The new list marks Mail's task as running.
    m_window->session()->onHandleResponse(jobList(true));
    view->setCurrentItem(view->topLevelItem(1)->child(0));
    QVERIFY(enabled("actionStop"));
    // Duplicate applies to jobs, so it is off on a task row.
    QVERIFY(!enabled("actionDuplicateJob"));

    // The editor open: no row actions, no disconnecting.
    action("actionNewJob")->trigger();
    // Page 1 of the main stack is the editor.
    QCOMPARE(m_widgets->find<QStackedWidget>("stackedWidgetMain")->currentIndex(), 1);
    for (const char *name : rowActions)
        QVERIFY2(!enabled(name), name);
    QVERIFY(!enabled("actionDisconnect"));
    QVERIFY(!enabled("actionShowOverview"));

    // Losing the connection switches them off again.
    emit m_window->session()->client()->connectionChanged(false);
    QVERIFY(!enabled("actionNewJob"));
    QVERIFY(!enabled("actionServerSettings"));
}

void TestMainMenuBar::keysActAsTheOverview_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<int>("task");
    QTest::addColumn<QString>("request");

    // Task -1 selects Mail's job row and 0 its first task; Top='1' is Mail's position, and
    // Sub='-1' means the job itself.
    QTest::newRow("Ctrl+R job") << QKeySequence(Qt::CTRL | Qt::Key_R) << -1
                                << "<Request Type='Start' Top='1' Sub='-1'/>";
    QTest::newRow("Ctrl+R task") << QKeySequence(Qt::CTRL | Qt::Key_R) << 0
                                 << "<Request Type='Start' Top='1' Sub='0'/>";
    QTest::newRow("Ctrl+. task") << QKeySequence(Qt::CTRL | Qt::Key_Period) << 0
                                 << "<Request Type='Stop' Top='1' Sub='0'/>";
    QTest::newRow("Ctrl+E job") << QKeySequence(Qt::CTRL | Qt::Key_E) << -1
                                << "<Request Type='Edit' Top='1' Sub='-1'/>";
    // The copy is made from the job's document, which Edit asks for.
    QTest::newRow("Ctrl+D job") << QKeySequence(Qt::CTRL | Qt::Key_D) << -1
                                << "<Request Type='Edit' Top='1' Sub='-1'/>";
}

void TestMainMenuBar::keysActAsTheOverview()
{
    QFETCH(QKeySequence, keys);
    QFETCH(int, task);
    QFETCH(QString, request);

    // A running task is needed for the Stop row.
    connectAndList(true);
    showWindow();
    ScheduleView *view = m_widgets->scheduleView();
    view->setCurrentItem(task < 0 ? view->topLevelItem(1) : view->topLevelItem(1)->child(task));
    // Selecting rows may send requests; clearing leaves only the one the keys cause.
    m_requests->clear();
    QTest::keySequence(m_window.get(), keys);
    QCOMPARE(sent(), QStringList{request});
}

void TestMainMenuBar::keysOfRowsAreOffInTheEditor()
{
    connectAndList(true);
    showWindow();
    ScheduleView *view = m_widgets->scheduleView();
    view->setCurrentItem(view->topLevelItem(1));
    // Ctrl+N opens the editor, after which the row keys must send nothing.
    QTest::keySequence(m_window.get(), QKeySequence(Qt::CTRL | Qt::Key_N));
    QCOMPARE(m_widgets->find<QStackedWidget>("stackedWidgetMain")->currentIndex(), 1);
    m_requests->clear();
    for (const QKeySequence &keys : {QKeySequence(Qt::CTRL | Qt::Key_R), QKeySequence(Qt::CTRL | Qt::Key_E),
                                     QKeySequence(Qt::CTRL | Qt::Key_D), QKeySequence(Qt::CTRL | Qt::Key_Period)})
        QTest::keySequence(m_window.get(), keys);
    QCOMPARE(sent(), QStringList());
    // The menu's Delete is no key: Delete in the editor's lists stays theirs.
    QVERIFY(action("actionDeleteJob")->shortcut().isEmpty());
}

void TestMainMenuBar::panelsComeForwardWithTheFocus()
{
    connectAndList(false);
    showWindow();
    auto *dock = m_widgets->find<QDockWidget>("dockWidgetServer");
    dock->hide();
    // Ctrl+2 brings back the hidden dock on tab 0, with the log focused.
    QTest::keySequence(m_window.get(), QKeySequence(Qt::CTRL | Qt::Key_2));
    QVERIFY(dock->isVisible());
    QCOMPARE(m_widgets->tabWidgetServer()->currentIndex(), 0);
    // Focus arrives after the key is handled, so the checks wait for it.
    QTRY_VERIFY(m_widgets->tableWidgetLog()->hasFocus());

    QTest::keySequence(m_window.get(), QKeySequence(Qt::CTRL | Qt::Key_3));
    QCOMPARE(m_widgets->tabWidgetServer()->currentIndex(), 1);
    QTRY_VERIFY(m_widgets->listWidgetProc()->hasFocus());

    QTest::keySequence(m_window.get(), QKeySequence(Qt::CTRL | Qt::Key_1));
    QTRY_VERIFY(m_widgets->scheduleView()->hasFocus());

    // F9 hides and shows the dock, and the entry's check mark follows it.
    QTest::keyClick(m_window.get(), Qt::Key_F9);
    QVERIFY(!dock->isVisible());
    QVERIFY(!action("actionShowServerControl")->isChecked());
    QTest::keyClick(m_window.get(), Qt::Key_F9);
    QVERIFY(dock->isVisible());
    QVERIFY(action("actionShowServerControl")->isChecked());
}

void TestMainMenuBar::quitEndsTheProgram()
{
    showWindow();
    // A changed port, to see whether quitting stores it.
    m_widgets->spinBoxServerPort()->setValue(40124);
    // The key is sent from inside exec's event loop. The 5 s timer ends the loop with 1, so a quit
    // that fails breaks the compare instead of hanging.
    QTimer::singleShot(0, m_window.get(),
                       [this] { QTest::keySequence(m_window.get(), QKeySequence(Qt::CTRL | Qt::Key_Q)); });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QCOMPARE(QSettings().value("Network/ServerPort").toInt(), 40124);
}

void TestMainMenuBar::aboutOpensTheInfoPage()
{
    int page = -1;
    // The About dialog is modal, so trigger() blocks. This timer runs inside the dialog's loop,
    // records 1 if the stack shows the text browser and 0 if not, then closes it. With no dialog,
    // page stays -1.
    QTimer::singleShot(0, m_window.get(), [&page] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (auto *pages = dialog->findChild<QStackedWidget *>(QStringLiteral("stackedWidget")))
            page = pages->currentWidget() == dialog->findChild<QWidget *>(QStringLiteral("textBrowser")) ? 1 : 0;
        dialog->reject();
    });
    action("actionAbout")->trigger();
    QCOMPARE(page, 1);
}

QTEST_MAIN(TestMainMenuBar)
#include "TestMainMenuBar.moc"
