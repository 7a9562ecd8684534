#pragma once

#include "mainwindow/MainWindow.h"

#include <QDialog>
#include <QStringList>

#include <functional>

// A main window whose boxes answer themselves and are remembered, whose password
// dialog and questions answer as told, whose editor dialogs are filled in by the test,
// and whose desktop has a tray only when told so.
class QuietWindow : public MainWindow
{
public:
    QStringList boxes;
    bool passwordAccepted = true;
    QString password;
    int passwordAsked = 0;
    bool tray = false;
    QStringList questions;
    bool answerYes = true;
    // Without a runner every editor dialog is cancelled.
    std::function<int(QDialog *)> dialogRunner;

protected:
    bool trayAvailable() const override { return tray; }
    void showInformation(const QString &title, const QString &text) override
    {
        boxes << title + QLatin1Char('|') + text;
    }
    void showWarning(const QString &title, const QString &text) override { boxes << title + QLatin1Char('|') + text; }
    bool askQuestion(const QString &title, const QString &text) override
    {
        questions << title + QLatin1Char('|') + text;
        return answerYes;
    }
    int runDialog(QDialog *dialog) override { return dialogRunner ? dialogRunner(dialog) : int(QDialog::Rejected); }
    QString askPassword(bool *ok) override
    {
        ++passwordAsked;
        *ok = passwordAccepted;
        return password;
    }
};
