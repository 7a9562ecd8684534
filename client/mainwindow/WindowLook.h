#pragma once

namespace Ui {
class MainWindow;
}
class QMainWindow;
class QProgressBar;
class QString;
class QWidget;

// The main window's fixed look: its style sheet, the icons of its buttons, the names of
// the dock's tabs, which show only icons, how a usage bar shows a figure, and the
// password prompt.
class WindowLook
{
public:
    static void apply(QMainWindow *window, Ui::MainWindow &ui);
    // The texts that a language change makes again.
    static void retranslate(Ui::MainWindow &ui);
    // A percentage; a probe the service does not have reports -1.
    static void showUsage(QProgressBar *bar, int value);
    // The service's password; ok is false when the user cancels.
    static QString askPassword(QWidget *parent, bool *ok);
};
