#include "app/MainApplication.h"

#include "app/DraftRescue.h"
#include "app/FailureAlerts.h"
#include "app/QuitSignals.h"
#include "app/Splash.h"
#include "desktop/GlobalSettings.h"
#include "desktop/LanguageList.h"
#include "items/JobDraft.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/WindowOptions.h"

#include <QDir>
#include <QLocale>
#include <QPalette>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QTimer>

MainApplication::MainApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setIdentity();
    setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

MainApplication::~MainApplication()
{
    GlobalSettings::instance().sync();
    m_window.reset();
    m_languages.reset();
}

void MainApplication::setIdentity()
{
    QCoreApplication::setApplicationName(QStringLiteral("Vestrel Pro - Client"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2.0.9"));
    QCoreApplication::setOrganizationName(QStringLiteral("Lumenfold"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("lumenfold.example"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Vestrel Pro - Client"));
    QGuiApplication::setDesktopFileName(QStringLiteral("VestrelPro"));
}

void MainApplication::setValidationPatterns(QCoreApplication *app)
{
    // Inside the brackets every character is literal: the parentheses and bars are
    // excluded as well.
    app->setProperty("valid_filename", QStringLiteral(R"([^(\|\\|/|*|?|"|'|<|>|:)]*)"));
    app->setProperty("valid_dirpath", QStringLiteral(R"([^(*|?|<|>)]*)"));
    app->setProperty("valid_xmlentry", QStringLiteral(R"([^('|<|>)]*)"));
    app->setProperty("valid_url", QStringLiteral(R"([^(*|?|"|<|>|@)]*)"));
}

QString MainApplication::prepareWorkingFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString folder = base + QLatin1Char('/') + QCoreApplication::organizationName() + QLatin1Char('/') +
                           QCoreApplication::applicationName();
    QDir().mkpath(folder);
    QDir::setCurrent(folder);
    return folder;
}

QString MainApplication::styleSheetText()
{
    return QStringLiteral(
        "QGroupBox,QPushButton,QToolButton{font:bold 8pt;color:#444}QLabel,QCheckBox{font-size:9pt;color:#222}"
        "QPushButton{border-radius:4px}QToolBar > QToolButton{border:2px solid transparent}"
        "QToolButton{border:2px solid #eee;border-radius:6px}QToolButton:hover{border:2px solid #c4c4c4}"
        "QToolButton:checked{border:2px solid #aaa;background-color:#ccc}"
        "QMenu,QAbstractItemView,QDateTimeEdit,QComboBox,QSpinBox,QDoubleSpinBox,QLineEdit,QPlainTextEdit{"
        "font-weight:bold;color:#333}QAbstractItemView{font-size:8pt}"
        "QGroupBox{border:2px solid #ddd;border-radius:4px;margin-top:8px;padding-top:8px;}"
        "QGroupBox::title{subcontrol-origin:margin;padding:2px 4px;left:8px;}"
        "QListWidget:focus,QTextEdit:focus,QLineEdit:focus,QPlainTextEdit:focus{border-color:#999}"
        "QPushButton[flat='false']{background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 #fafafa,stop:1 #dadada);"
        "border:2px solid #c8c8c8;padding:3px 4px}"
        "QPushButton[flat='false']:hover,QPushButton:checked {color:#282828;"
        "background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 #fafafa,stop:1 #c6c6c6);border-color:#aaa}"
        "QPushButton[flat='false']:pressed {"
        "background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 #fcfcfc,stop:1 #b6b6b6);border-color:#999}"
        "QSizeGrip{background-image:url(:/img/size-grip.svg);height:16;width:16;}"
        // The colours above hold in every state: a disabled control must still look so.
        "QPushButton:disabled,QToolButton:disabled,QLabel:disabled,QCheckBox:disabled,QRadioButton:disabled,"
        "QGroupBox:disabled,QAbstractItemView:disabled,QComboBox:disabled,QAbstractSpinBox:disabled,"
        "QLineEdit:disabled,QPlainTextEdit:disabled,QMenu::item:disabled{color:#9d9d9d}"
        "QPushButton[flat='false']:disabled{background:#efefef;border-color:#e0e0e0}"
        "QToolButton:disabled{border-color:#f4f4f4}"
        // The buttons drawn by the rules above draw no focus frame of their own, and the
        // style's frames for the rest, drawn in the pale highlight colour, are hardly seen.
        "QPushButton[flat='false']:focus,QToolButton:focus{border-color:#2f6fb7}"
        "QCheckBox,QRadioButton{border:1px solid transparent;border-radius:3px;padding:1px 2px}"
        "QCheckBox:focus,QRadioButton:focus{border-color:#2f6fb7}"
        "QGroupBox::title:focus{border:1px solid #2f6fb7;border-radius:3px}"
        "QAbstractItemView:focus,QLineEdit[frame='true']:focus,QPlainTextEdit:focus,QTextEdit:focus{"
        "border:1px solid #2f6fb7}"
        "QTabWidget::pane{border:1px solid #d6d6d6;border-radius:3px;top:-1px}"
        "QTabBar::tab{padding:4px 10px;border:1px solid #d6d6d6;border-bottom:none;border-top-left-radius:4px;"
        "border-top-right-radius:4px;background:#ececec;margin-right:2px}"
        "QTabBar::tab:selected{background:#fbfbfb}QTabBar::tab:focus{border-color:#2f6fb7}"
        "QTabBar::tab:disabled{color:#9d9d9d}");
}

void MainApplication::applyLook(QApplication *app)
{
    QPalette palette = QApplication::palette();
    auto set = [&palette](QPalette::ColorGroup group, QPalette::ColorRole role, const char *colour) {
        palette.setBrush(group, role, QBrush(QColor(QLatin1String(colour))));
    };
    set(QPalette::Active, QPalette::Window, "#fbfbfb");
    set(QPalette::Inactive, QPalette::Window, "#eee");
    set(QPalette::Active, QPalette::AlternateBase, "#f4f4f4");
    set(QPalette::Inactive, QPalette::AlternateBase, "#f4f4f4");
    set(QPalette::Active, QPalette::HighlightedText, "#fff");
    set(QPalette::Inactive, QPalette::HighlightedText, "#f4f4f4");
    set(QPalette::Disabled, QPalette::HighlightedText, "#f0f0f0");
    set(QPalette::Active, QPalette::Highlight, "#8a9aa7");
    set(QPalette::Inactive, QPalette::Highlight, "#94a5b3");
    set(QPalette::Disabled, QPalette::Highlight, "#9fb1bf");
    set(QPalette::Active, QPalette::Button, "#fafafa");
    set(QPalette::Inactive, QPalette::Button, "#f2f2f2");
    set(QPalette::Disabled, QPalette::Button, "#d8d8d8");
    set(QPalette::Active, QPalette::Link, "#5a8026");
    QApplication::setPalette(palette);
    app->setStyleSheet(styleSheetText());
}

void MainApplication::startUp()
{
    setValidationPatterns(this);
    prepareWorkingFolder();
    GlobalSettings &settings = GlobalSettings::instance();

    m_languages = std::make_unique<LanguageList>();
    m_languages->scan(QLocale::system());
    processEvents();

    addLibraryPath(applicationDirPath() + QStringLiteral("/plugins"));
    applyLook(this);

    // Where the platform ignores them, the stored wishes stay stored for the next X11
    // session and are not tried: Wayland would only warn.
    const bool windowWishes = WindowOptions::honoursOpacityAndStayOnTop();
    Qt::WindowFlags flags;
    if (windowWishes && settings.value(GlobalSettings::WindowStayOnTop, false).toBool())
        flags = Qt::Window | Qt::WindowStaysOnTopHint;
    m_window = std::make_unique<MainWindow>(nullptr, flags);
    m_window->setWindowTitle(applicationName());
    m_window->setUp();
    m_window->restoreSettings();
    m_alerts = new FailureAlerts(m_window.get());
    connect(m_alerts, &FailureAlerts::historyRequested, m_window.get(), &MainWindow::showJobHistory);

    if (windowWishes)
        m_window->setWindowOpacity(0.0);
    m_window->show();

    if (!settings.value(GlobalSettings::DisableSplashScreen, false).toBool())
        Splash::showFor(m_window.get());

    if (arguments().contains(QStringLiteral("-auto"))) {
        // Started at login: out of the way, in the tray when there is one.
        m_window->startInTray();
    } else if (settings.value(GlobalSettings::StartMinimized, false).toBool()) {
        m_window->minimizeWindow();
    } else {
        m_window->activateWindow();
        m_window->raise();
    }
    if (windowWishes)
        m_window->setWindowOpacity(settings.value(GlobalSettings::WindowOpacity, 1.0).toDouble());
    m_window->startRefresh();

    // A signal or the end of the desktop session must not lose the window's layout:
    // quitting returns from exec(), and the window saves when it is destroyed; the
    // session manager may not wait for that, so save when it asks too. Nobody can be asked
    // about the editor's unsaved changes then: they are kept as a draft.
    auto *drafts = new DraftRescue(m_window->jobEditor(), JobDraft::defaultPath(), this);
    drafts->watch(new QuitSignals(this), this);
    connect(this, &QGuiApplication::commitDataRequest, m_window.get(), &MainWindow::saveSettings);
    // Once the event loop runs, so that the question comes over the shown window.
    QTimer::singleShot(0, drafts, &DraftRescue::offer);
}
