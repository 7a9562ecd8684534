/*
 * Moves the main window's state between the window and GlobalSettings. restore cleans up the
 * stored opacity and puts back geometry and dock layout when the user asked for that. save writes
 * them back along with stay-on-top, opacity and the client options. Both sides store geometry and
 * layout as hex text with layout version 0.
 */
#include "mainwindow/WindowSettings.h"

#include "desktop/GlobalSettings.h"
#include "mainwindow/WindowOptions.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>

#include <utility>

void WindowSettings::restore(QMainWindow *window)
{
    GlobalSettings &settings = GlobalSettings::instance();
    // The stored opacity passes through sanitizedOpacity and is written back before anything else
    // reads it.
    settings.setValue(GlobalSettings::WindowOpacity,
                      GlobalSettings::sanitizedOpacity(settings.value(GlobalSettings::WindowOpacity, 1.0)));
    if (settings.value(GlobalSettings::WindowRestoreGeometry, false).toBool()) {
        window->restoreGeometry(QByteArray::fromHex(settings.value(GlobalSettings::WindowGeometry).toByteArray()));
        const QScreen *screen = QGuiApplication::primaryScreen();
        // Without a primary screen, a 1024x768 desktop is assumed for the reach check.
        const QSize desktop = screen ? screen->virtualSize() : QSize(1024, 768);
        window->move(WindowOptions::reachablePosition(window->pos(), desktop));
    }
    if (settings.value(GlobalSettings::WindowRestoreLayout, false).toBool())
        window->restoreState(QByteArray::fromHex(settings.value(GlobalSettings::WindowState).toByteArray()), 0);
}

void WindowSettings::save(const QMainWindow *window)
{
    // Writes every client option, so each one is stored even while it still has its default.
    saveClientOptions();
    GlobalSettings &settings = GlobalSettings::instance();
    // Where they were not applied, the window does not show the user's choice: keep it.
    if (WindowOptions::honoursOpacityAndStayOnTop()) {
        settings.setValue(GlobalSettings::WindowStayOnTop, bool(window->windowFlags() & Qt::WindowStaysOnTopHint));
        settings.setValue(GlobalSettings::WindowOpacity, GlobalSettings::roundedOpacity(window->windowOpacity()));
    }
    if (settings.value(GlobalSettings::WindowRestoreGeometry, false).toBool())
        settings.setValue(GlobalSettings::WindowGeometry, QString::fromLatin1(window->saveGeometry().toHex()));
    if (settings.value(GlobalSettings::WindowRestoreLayout, false).toBool())
        settings.setValue(GlobalSettings::WindowState, QString::fromLatin1(window->saveState(0).toHex()));
    // Any saved run marks later starts as not the first.
    settings.setValue(GlobalSettings::IsFirstStart, false);
}

void WindowSettings::saveClientOptions()
{
    GlobalSettings &settings = GlobalSettings::instance();
    const std::pair<GlobalSettings::Key, bool> options[] = {
        {GlobalSettings::MinimizeToTray, false},     {GlobalSettings::DisableSplashScreen, false},
        {GlobalSettings::WindowRestoreLayout, true}, {GlobalSettings::WindowRestoreGeometry, false},
        {GlobalSettings::StartMinimized, false},     {GlobalSettings::NetworkAutoVersionCheck, true},
    };
    // Each key gets its current value or the listed default, as a bool.
    for (const auto &[key, fallback] : options)
        settings.setValue(key, settings.value(key, fallback).toBool());
}
