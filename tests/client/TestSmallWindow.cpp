/*
 * Checks that nothing in the window is cut off or overlapped, both for the main window at 800 x
 * 600 and for each trigger and task dialog at its own size: every widget sits inside its window,
 * none lies on top of another, and no text is cut. Each row builds a QuietWindow over cleared
 * settings, in the Fusion style with the application's look. It then fills the window with a
 * server answer, an open editor tab or a job history, resizes it through showSmall and runs
 * layoutFaults over it. layoutFaults walks every visible child, and for each layout the widgets
 * that layout places, collecting one line per fault, so a passing row compares an empty list. When
 * VSL_SHOT is set, each row also saves a picture of what it measured.
 */
#include "DialogValues.h"
#include "QuietWindow.h"
#include "WindowWidgets.h"

#include "app/MainApplication.h"
#include "dialogs/DialogTask.h"
#include "dialogs/DialogTrigger.h"
#include "mainwindow/JobEditorPage.h"
#include "net/ServerSession.h"
#include "runhistory/HistoryTab.h"
#include "runhistory/OutputViewer.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStyleFactory>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The widgets a layout places, through its nested layouts but not into the widgets.
void placedBy(const QLayout *layout, QList<QWidget *> &widgets)
{
    // Items that are neither a widget nor a layout, such as spacers, are skipped. Nested layouts
    // are entered, but not the layouts of the placed widgets, which the caller reaches on its own
    // walk.
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *widget = item->widget())
            widgets << widget;
        else if (const QLayout *inner = item->layout())
            placedBy(inner, widgets);
    }
}

QString nameOf(const QWidget *widget)
{
    // Class name and object name together, so a QLabel named title gives "QLabel title" and each
    // fault says which widget it is about.
    return QStringLiteral("%1 %2").arg(QLatin1String(widget->metaObject()->className()), widget->objectName());
}

// What is wrong with how root shows its widgets: a widget out of root's rectangle, two
// widgets of one layout on top of each other, a label or a tab too narrow for its text.
QStringList layoutFaults(QWidget *root)
{
    QStringList faults;
    const QRect area = root->rect();
    QList<QWidget *> all = root->findChildren<QWidget *>();
    // The root is put in front of its children so that its own layout and texts are checked too.
    all.prepend(root);
    for (QWidget *widget : std::as_const(all)) {
        // Hidden widgets, and top-level windows other than root, have no place in root's rectangle
        // and are passed over.
        if (!widget->isVisibleTo(root) || (widget->isWindow() && widget != root))
            continue;
        // The widget's position in root's coordinates, with the widget's own size, so a widget is
        // checked against root however deep it sits.
        const QRect where(widget->mapTo(root, QPoint(0, 0)), widget->size());
        if (!area.contains(where))
            faults << nameOf(widget) + QStringLiteral(" out of the window");
        if (const QLayout *layout = widget->layout()) {
            QList<QWidget *> placed;
            placedBy(layout, placed);
            // Each pair is compared once, with b after a. Both geometries are relative to the
            // widget that owns the layout, so intersecting rectangles mean the two widgets
            // overlap.
            for (int a = 0; a < placed.size(); ++a) {
                for (int b = a + 1; b < placed.size(); ++b) {
                    if (placed[a]->isVisibleTo(root) && placed[b]->isVisibleTo(root) &&
                        placed[a]->geometry().intersects(placed[b]->geometry()))
                        faults << nameOf(placed[a]) + QStringLiteral(" over ") + nameOf(placed[b]);
                }
            }
        }
        // Only plain, unwrapped text is measured: rich text, or text containing '<', may be markup
        // whose drawn width differs from the width of its characters.
        if (const auto *label = qobject_cast<const QLabel *>(widget);
            label && !label->wordWrap() && !label->text().isEmpty() && label->textFormat() != Qt::RichText &&
            !label->text().contains(QLatin1Char('<'))) {
            // The text's advance is compared with the width inside the label's margins; for
            // example, 130 pixels of text in a contents width of 120 is reported as cut.
            if (label->fontMetrics().horizontalAdvance(label->text()) > label->contentsRect().width())
                faults << nameOf(widget) + QStringLiteral(" cuts \"%1\"").arg(label->text());
        }
        if (const auto *label = qobject_cast<const QLabel *>(widget);
            label && label->wordWrap() && !label->text().isEmpty()) {
            // A wrapped label is too low when the height it needs at its present width is more
            // than the height it has.
            if (label->heightForWidth(label->width()) > label->height())
                faults << nameOf(widget) + QStringLiteral(" is too low for \"%1\"").arg(label->text());
        }
        if (const auto *group = qobject_cast<const QGroupBox *>(widget); group && !group->title().isEmpty()) {
            // The title's advance plus 24 must not exceed the box's width.
            if (group->fontMetrics().horizontalAdvance(group->title()) + 24 > group->width())
                faults << nameOf(widget) + QStringLiteral(" cuts \"%1\"").arg(group->title());
        }
        if (const auto *tabs = qobject_cast<const QTabBar *>(widget)) {
            for (int t = 0; t < tabs->count(); ++t) {
                // Each tab's text is measured against the width of that tab's rectangle.
                if (tabs->fontMetrics().horizontalAdvance(tabs->tabText(t)) > tabs->tabRect(t).width())
                    faults << nameOf(widget) + QStringLiteral(" cuts the tab \"%1\"").arg(tabs->tabText(t));
            }
        }
    }
    return faults;
}

} // namespace

// The window works down to 800 x 600: nothing of the overview, the editor, the docks or the
// dialogs is cut off or on top of something else.
class TestSmallWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void overviewAndDock_data();
    void overviewAndDock();
    void editor_data();
    void editor();
    void dialogs_data();
    void dialogs();

private:
    void showSmall();

    QTemporaryDir m_config;
    std::unique_ptr<QuietWindow> m_window;
};

void TestSmallWindow::initTestCase()
{
    MainApplication::setIdentity();
    QVERIFY(m_config.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config.path());
    MainApplication::setValidationPatterns(qApp);
    // Fusion comes first and then the application's look, so the measurements use the same style
    // on any platform.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    MainApplication::applyLook(qApp);
}

void TestSmallWindow::cleanupTestCase()
{
    // Removes the style sheet left on the application once all rows have run.
    qApp->setStyleSheet(QString());
}

void TestSmallWindow::init()
{
    QSettings().clear();
    m_window = std::make_unique<QuietWindow>();
    m_window->setUp();
    m_window->restoreSettings();
}

void TestSmallWindow::cleanup()
{
    m_window.reset();
}

void TestSmallWindow::showSmall()
{
    m_window->show();
    // Waits for the window to be exposed before resizing. QTRY_COMPARE then retries until the
    // window system has applied 800 x 600, and processEvents lets the layouts settle at that size.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->resize(800, 600);
    QTRY_COMPARE(m_window->size(), QSize(800, 600));
    QApplication::processEvents();
}

void TestSmallWindow::overviewAndDock_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<int>("dockTab");
    QTest::newRow("not connected") << false << 0;
    QTest::newRow("event log") << true << 0;
    QTest::newRow("activity") << true << 1;
}

void TestSmallWindow::overviewAndDock()
{
    QFETCH(bool, connected);
    QFETCH(int, dockTab);
    if (connected) {
        // A connected row reports the connection up and feeds a Refresh with one job, whose long
        // name puts the schedule view's name column to the test.
        emit m_window->session()->client()->connectionChanged(true);
        m_window->session()->onHandleResponse(QStringLiteral(
            "<Response Type='Refresh'><Cpu Value='12'/><Ram Value='34'/><Hdd Value='5'/><Net Value='1'/><JobList>"
            "<Job Name='Nightly backup of the home folders' Enabled='1' NextRun='2026-12-14T22:00:00' "
            "Recent='111011111111111111111111111110' LastUse='30'>"
            "<Task Type='RunProgram' Enabled='1' Running='0' Performed='1' LastRes='1' ExitCode='0'/></Job>"
            "</JobList></Response>"));
    }
    // dockTab picks the server dock's tab: 0 for the event log and 1 for activity, following the
    // row names.
    WindowWidgets(m_window.get()).tabWidgetServer()->setCurrentIndex(dockTab);
    showSmall();
    // With VSL_SHOT set, the grab is saved under the row's tag, with spaces turned into
    // underscores.
    if (qEnvironmentVariableIsSet("VSL_SHOT"))
        m_window->grab().save(QStringLiteral("/tmp/k19/small-%1.png").arg(QTest::currentDataTag()).replace(' ', '_'));
    QCOMPARE(layoutFaults(m_window.get()), QStringList());
    // The job's name keeps room to be read; the other columns fit their contents.
    const ScheduleView *view = WindowWidgets(m_window.get()).scheduleView();
    // The name column must be at least as wide as the first words of the job's name.
    QVERIFY(view->header()->sectionSize(ScheduleView::ColumnName) >=
            view->fontMetrics().horizontalAdvance(QStringLiteral("Nightly backup of")));
}

void TestSmallWindow::editor_data()
{
    QTest::addColumn<int>("tab");
    QTest::newRow("main") << 0;
    QTest::newRow("triggers") << 1;
    QTest::newRow("tasks") << 2;
    QTest::newRow("history") << 3;
}

void TestSmallWindow::editor()
{
    QFETCH(int, tab);
    emit m_window->session()->client()->connectionChanged(true);
    // Row 3 opens a saved job from an Edit answer and fills its history; the other rows open a new
    // job in the editor.
    if (tab == 3) {
        // A saved job's history: its uses, and what the newest wrote.
        m_window->session()->onHandleResponse(QStringLiteral(
            "<Response Type='Edit' Task='-1'><Job Name='Nightly backup'><Main/><TriggerList/><TaskList/></Job>"
            "</Response>"));
        HistoryTab *history = m_window->jobEditor()->historyTab();
        HistoryMessages::Answer answer;
        answer.job = QStringLiteral("Nightly backup");
        // Twelve uses, each starting one day (86400000 ms) after the one before and lasting 754 s.
        // Ids 5 and 10 end with exit code 23 and count as failed, so the list shows both outcomes.
        for (int id = 1; id <= 12; ++id) {
            UseRecord use;
            use.id = id;
            use.startMs = 1765000000000 + id * 86400000LL;
            use.endMs = use.startMs + 754000;
            use.exitCode = id % 5 == 0 ? 23 : 0;
            use.success = use.exitCode == 0;
            use.triggerKind = QStringLiteral("ScheduleTime");
            use.triggerIndex = 0;
            use.firstLine = QStringLiteral("sending incremental file list for /home/everybody/with/a/long/path");
            answer.uses.append(use);
        }
        HistoryQuery list;
        list.job = answer.job;
        // The history is shown first, and then the list answer for the job arrives.
        m_window->jobEditor()->showHistory();
        history->showAnswer(list, answer);
        UseRecord newest = answer.uses.last();
        newest.output = UseRecord::Output{QByteArray("sending incremental file list\n"),
                                          QByteArray("sent 1,234 bytes  received 56 bytes\n"), 4096};
        HistoryQuery one = list;
        one.use = newest.id;
        // Waits until the viewer shows some text before the output of the newest use is answered
        // for the query naming use 12.
        QTRY_COMPARE(history->viewer()->textView()->toPlainText().isEmpty(), false);
        history->showAnswer(one, {answer.job, true, {newest}});
    } else {
        m_window->jobEditor()->createJob();
    }
    // The tab is chosen once the job is in the editor and before the window is shrunk.
    m_window->jobEditor()->findChild<QTabWidget *>(QStringLiteral("tabWidgetJob"))->setCurrentIndex(tab);
    showSmall();
    if (qEnvironmentVariableIsSet("VSL_SHOT"))
        m_window->grab().save(QStringLiteral("/tmp/k19/editor-%1.png").arg(QTest::currentDataTag()));
    QCOMPARE(layoutFaults(m_window.get()), QStringList());
}

void TestSmallWindow::dialogs_data()
{
    QTest::addColumn<bool>("task");
    QTest::addColumn<QString>("kind");
    // Four trigger kinds and three task kinds, each row named after its kind.
    for (const char *kind : {"Countdown", "ScheduleTime", "CpuUsage", "ProcessState"})
        QTest::newRow(kind) << false << kind;
    for (const char *kind : {"RunProgram", "EndProcess", "WakeUp"})
        QTest::newRow(kind) << true << kind;
}

void TestSmallWindow::dialogs()
{
    QFETCH(bool, task);
    QFETCH(QString, kind);
    const std::unique_ptr<QDialog> dialog = dialogOfKind(task, kind);
    // Only a dialog with program arguments has this field; the long argument line checks that the
    // field does not push the dialog past the size limit.
    if (auto *args = dialog->findChild<QLineEdit *>(QStringLiteral("lineEditRunProgArgs")))
        args->setText(QStringLiteral("-a --delete /home/everybody/with/a/rather/long/path/ /mnt/backup/of/the/home/"));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // It fits a screen of 800 x 600 beside the desktop's panels.
    QVERIFY2(dialog->width() <= 800 && dialog->height() <= 560,
             qPrintable(QStringLiteral("%1 x %2").arg(dialog->width()).arg(dialog->height())));
    if (qEnvironmentVariableIsSet("VSL_SHOT"))
        dialog->grab().save(QStringLiteral("/tmp/k19/dialog-%1.png").arg(kind));
    // After the size check, the dialog's own widgets are checked at the size the dialog chose for
    // itself.
    QCOMPARE(layoutFaults(dialog.get()), QStringList());
}

QTEST_MAIN(TestSmallWindow)
#include "TestSmallWindow.moc"
