/*
 * Keeps the window's tray icon. Hiding the window shows the icon and remembers whether the window
 * was maximized; a click or Restore brings it back in that state. Quit goes through an optional
 * check before quitRequested, and windowHidden and windowShown tell others which side the window
 * is on.
 */
#include "mainwindow/TrayIcon.h"

#include "desktop/GlobalSettings.h"
#include "desktop/ThemeIcon.h"

#include <QCoreApplication>
#include <QMenu>
#include <QWidget>

TrayIcon::TrayIcon(QWidget *window, std::function<bool()> trayAvailable)
    : QObject(window), m_window(window), m_trayAvailable(std::move(trayAvailable)), m_menu(std::make_unique<QMenu>())
{
    // The menu is made without a parent; the hint keeps it above other windows when it pops up.
    m_menu->setWindowFlags(m_menu->windowFlags() | Qt::WindowStaysOnTopHint);
    m_restore = m_menu->addAction(QIcon(QStringLiteral(":/img/icon.svg")), QString(), this, &TrayIcon::restoreWindow);
    m_menu->addSeparator();
    m_quit =
        m_menu->addAction(ThemeIcon::get(QStringLiteral("application-exit"), QStringLiteral(":/img/close-small.svg")),
                          QString(), this, &TrayIcon::onQuit);
    m_icon = new QSystemTrayIcon(QIcon(QStringLiteral(":/img/icon.svg")), this);
    m_icon->setObjectName(QStringLiteral("trayIcon"));
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon, &QSystemTrayIcon::activated, this, &TrayIcon::trayiconActivated);
    retranslate();
}

TrayIcon::~TrayIcon()
{
    // The icon goes before the menu it shows.
    delete m_icon;
}

void TrayIcon::retranslate()
{
    m_restore->setText(tr("&Restore"));
    m_quit->setText(tr("&Quit"));
    m_quit->setObjectName(QStringLiteral("actionTrayQuit"));
    m_icon->setToolTip(QCoreApplication::applicationName());
}

bool TrayIcon::takesMinimizedWindow() const
{
    // Both must hold: with the option on but no tray, minimizing stays ordinary.
    return GlobalSettings::instance().value(GlobalSettings::MinimizeToTray, false).toBool() && m_trayAvailable();
}

void TrayIcon::minimizeWindow()
{
    // Without a tray the window could never be brought back: minimize as usual then.
    if (takesMinimizedWindow())
        hideWindow();
    else
        m_window->showMinimized();
}

void TrayIcon::hideWindow()
{
    // Read before hiding, because restoreWindow brings the window back maximized only when this is
    // set.
    m_wasMaximized = m_window->isMaximized() || (m_window->windowState() & Qt::WindowMaximized);
    m_window->hide();
    m_icon->show();
    GlobalSettings &settings = GlobalSettings::instance();
    // The key defaults to true, so the hint shows once, for 60 seconds, and is then switched off
    // for good.
    if (settings.value(GlobalSettings::TrayIconHintShown, true).toBool()) {
        m_icon->showMessage(QCoreApplication::applicationName(),
                            tr("Application has been minimized.") + QLatin1Char('\n') +
                                tr("Click the tray icon to show."),
                            QSystemTrayIcon::Information, 60000);
        settings.setValue(GlobalSettings::TrayIconHintShown, false);
    }
    emit windowHidden();
}

void TrayIcon::restoreWindow()
{
    m_icon->hide();
    if (m_wasMaximized)
        m_window->showMaximized();
    else
        m_window->showNormal();
    m_window->activateWindow();
    m_window->raise();
    emit windowShown();
}

void TrayIcon::onQuit()
{
    // With no check set, Quit always goes on.
    if (!m_quitCheck || m_quitCheck())
        emit quitRequested();
}

void TrayIcon::notify(const QString &text)
{
    showNotice(QCoreApplication::applicationName(), text);
}

void TrayIcon::showNotice(const QString &title, const QString &text)
{
    // Warnings stay up for 20 seconds.
    m_icon->showMessage(title, text, QSystemTrayIcon::Warning, 20000);
}

void TrayIcon::trayiconActivated(QSystemTrayIcon::ActivationReason reason)
{
    // Only a plain activation restores the window; other reasons, such as asking for the context
    // menu, are ignored.
    if (reason == QSystemTrayIcon::Trigger)
        restoreWindow();
}
