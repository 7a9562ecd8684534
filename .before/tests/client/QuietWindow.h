#pragma once

#include "mainwindow/MainWindow.h"

#include <QStringList>

// A main window whose boxes answer themselves and are remembered, whose password
// dialog answers as told, and whose desktop has a tray only when told so.
class QuietWindow : public MainWindow
{
public:
    QStringList boxes;
    bool passwordAccepted = true;
    QString password;
    int passwordAsked = 0;
    bool tray = false;

protected:
    bool trayAvailable() const override { return tray; }
    void showInformation(const QString &title, const QString &text) override
    {
        boxes << title + QLatin1Char('|') + text;
    }
    void showWarning(const QString &title, const QString &text) override { boxes << title + QLatin1Char('|') + text; }
    QString askPassword(bool *ok) override
    {
        ++passwordAsked;
        *ok = passwordAccepted;
        return password;
    }
};
