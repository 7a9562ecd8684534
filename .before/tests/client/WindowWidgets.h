/*
 * Gives tests typed access to named parts of a main window. Each accessor looks its part up afresh
 * by object name through one lookup, which ends the test program when the part is absent.
 */
#pragma once

#include "mainwindow/ScheduleView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

// The main window's parts that tests look at, found by their object names.
class WindowWidgets
{
public:
    // The window is only pointed to, so it must stay alive as long as this object is used.
    explicit WindowWidgets(const QWidget *window) : m_window(window) {}

    // A missing part is a broken window, not a failed check: the test cannot go on.
    template <typename T> T *find(const char *name) const
    {
        // findChild searches all descendants, not just direct children, and only returns an object
        // that both has this name and casts to T, so a renamed part or one of another type gives
        // nullptr.
        T *found = m_window->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("the main window has no %s", name);
        return found;
    }

    QRadioButton *radioButtonLNP() const { return find<QRadioButton>("radioButtonLNP"); }
    QRadioButton *radioButtonTCP() const { return find<QRadioButton>("radioButtonTCP"); }
    // Asked for as a plain QWidget, so whatever widget class carries this name matches.
    QWidget *widgetTCPAddress() const { return find<QWidget>("widgetTCPAddress"); }
    QComboBox *comboBoxServerHost() const { return find<QComboBox>("comboBoxServerHost"); }
    QSpinBox *spinBoxServerPort() const { return find<QSpinBox>("spinBoxServerPort"); }
    QCheckBox *checkBoxAutoConnect() const { return find<QCheckBox>("checkBoxAutoConnect"); }
    QPushButton *pushButtonConnect() const { return find<QPushButton>("pushButtonConnect"); }
    QStackedWidget *stackedWidgetServer() const { return find<QStackedWidget>("stackedWidgetServer"); }
    QTabWidget *tabWidgetServer() const { return find<QTabWidget>("tabWidgetServer"); }
    QLabel *labelConnection() const { return find<QLabel>("labelConnection"); }
    ScheduleView *scheduleView() const { return find<ScheduleView>("scheduleView"); }
    QToolButton *toolButtonStart() const { return find<QToolButton>("toolButtonStart"); }
    QToolButton *toolButtonStop() const { return find<QToolButton>("toolButtonStop"); }
    QToolButton *toolButtonEdit() const { return find<QToolButton>("toolButtonEdit"); }
    QToolButton *toolButtonRemove() const { return find<QToolButton>("toolButtonRemove"); }
    QTableWidget *tableWidgetLog() const { return find<QTableWidget>("tableWidgetLog"); }
    QListWidget *listWidgetProc() const { return find<QListWidget>("listWidgetProc"); }
    QProgressBar *progressBarCpu() const { return find<QProgressBar>("progressBarCpu"); }
    QProgressBar *progressBarRam() const { return find<QProgressBar>("progressBarRam"); }
    QProgressBar *progressBarHdd() const { return find<QProgressBar>("progressBarHdd"); }
    QProgressBar *progressBarNet() const { return find<QProgressBar>("progressBarNet"); }
    // A tray icon is a QObject, not a widget; findChild still finds it as long as it is parented
    // to the window.
    QSystemTrayIcon *trayIcon() const { return find<QSystemTrayIcon>("trayIcon"); }

private:
    const QWidget *m_window = nullptr;
};
