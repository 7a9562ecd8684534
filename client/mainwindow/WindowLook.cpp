/*
 * Gives the main window its fixed look once at start and its translated tab names on each language
 * change. apply sets the style sheet, the window and button icons and the usage bars, then calls
 * retranslate. showUsage turns a figure into a bar value and label, and askPassword runs a modal
 * prompt.
 */
#include "mainwindow/WindowLook.h"

#include "ui_MainWindow.h"

#include "desktop/ThemeIcon.h"

#include <QCoreApplication>
#include <QInputDialog>
#include <QTabBar>

namespace {

// The tabs look as the application's style sheet draws them, in the dialogs as here.
const char *const kWindowStyle = "QMainWindow::separator{background:#e2e2e2;width:4px;height:4px}"
                                 "QDockWidget{font:bold 9pt;color:#555}"
                                 "QDockWidget::title{background:#e9e9e9;padding:5px 6px;border-radius:3px}";

QIcon themed(const char *name, const char *fallback)
{
    return ThemeIcon::get(QLatin1String(name), QLatin1String(fallback));
}

} // namespace

void WindowLook::apply(QMainWindow *window, Ui::MainWindow &ui)
{
    window->setStyleSheet(QLatin1String(kWindowStyle));
    window->setWindowIcon(QIcon(QStringLiteral(":/img/icon.svg")));
    ui.actionSettings->setIcon(themed("preferences-system", ":/img/config.svg"));
    ui.actionServer->setIcon(themed("network-server", ":/img/server.svg"));
    ui.toolButtonCreateJob->setIcon(themed("list-add", ":/img/job.svg"));
    ui.toolButtonRemove->setIcon(themed("edit-delete", ":/img/main/del-28.svg"));
    ui.toolButtonEdit->setIcon(themed("document-edit", ":/img/main/edit-28.svg"));
    ui.toolButtonStart->setIcon(themed("media-playback-start", ":/img/start.svg"));
    ui.toolButtonStop->setIcon(themed("process-stop", ":/img/stop.svg"));
    ui.toolButtonClearHost->setIcon(themed("edit-clear", ":/img/close-small.svg"));
    ui.toolButtonClearLog->setIcon(themed("edit-clear", ":/img/close-small.svg"));
    ui.toolButtonRefreshProcList->setIcon(themed("view-refresh", ":/img/refresh.svg"));
    // Tab 0 is the event log and tab 1 the activity view; retranslate names the same indices.
    ui.tabWidgetServer->setTabIcon(0, QIcon(QStringLiteral(":/img/server-log.svg")));
    ui.tabWidgetServer->setTabIcon(1, QIcon(QStringLiteral(":/img/server-activity.svg")));
    // Each bar shows its text, which showUsage switches between a percentage and n/a.
    for (QProgressBar *bar : {ui.progressBarCpu, ui.progressBarRam, ui.progressBarHdd, ui.progressBarNet}) {
        bar->setRange(0, 100);
        bar->setTextVisible(true);
    }
    retranslate(ui);
}

void WindowLook::showUsage(QProgressBar *bar, int value)
{
    // A negative value, such as the -1 of a missing probe, empties the bar and labels it n/a.
    if (value < 0) {
        bar->setValue(0);
        bar->setFormat(QCoreApplication::translate("MainWindow", "n/a"));
        return;
    }
    // The format is set back on each call, since an earlier n/a would otherwise stay; values above
    // 100 are capped, so 130 shows as 100%.
    bar->setFormat(QStringLiteral("%p%"));
    bar->setValue(qMin(value, 100));
}

void WindowLook::retranslate(Ui::MainWindow &ui)
{
    // The tabs show only their icons; the names are for the tooltip and the screen reader.
    QTabWidget *tabs = ui.tabWidgetServer;
    const QString names[] = {QCoreApplication::translate("MainWindow", "Event log"),
                             QCoreApplication::translate("MainWindow", "Activity and processes")};
    // The text is cleared on every call, so a translation never puts names back onto the icon-only
    // tabs.
    for (int tab = 0; tab < 2; ++tab) {
        tabs->setTabText(tab, QString());
        tabs->setTabToolTip(tab, names[tab]);
        tabs->tabBar()->setAccessibleTabName(tab, names[tab]);
    }
}

QString WindowLook::askPassword(QWidget *parent, bool *ok)
{
    const auto tr = [](const char *text) { return QCoreApplication::translate("MainWindow", text); };
    // With CustomizeWindowHint, only the title hint is kept and the other frame buttons are left
    // out.
    QInputDialog dialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dialog.setTextEchoMode(QLineEdit::Password);
    dialog.setOkButtonText(tr("Okay"));
    dialog.setCancelButtonText(tr("Cancel"));
    dialog.setWindowIcon(QIcon(QStringLiteral(":/img/lock.svg")));
    dialog.setWindowTitle(tr("Authorization required"));
    dialog.setLabelText(tr("Please enter your password:"));
    *ok = dialog.exec() == QDialog::Accepted;
    // The text is returned whether or not the user accepted; callers go by *ok, which must point
    // to a bool.
    return dialog.textValue();
}
