/*
 * A settings dialog with three pages chosen from a side list: general options, the language list,
 * and an info page. load() reads the options and save() writes them. Language and login start take
 * effect at once: the language through selectLanguage() when the selected row changes, and login
 * start through the autostart file when its box is clicked. Every text is set in
 * retranslateTexts(), which runs again on each language change, so installing a translation
 * redraws the dialog in the new language.
 */
#include "dialogs/ClientSettings.h"

#include "desktop/AutoStart.h"
#include "desktop/ControlText.h"
#include "desktop/GlobalSettings.h"
#include "desktop/LanguageList.h"
#include "dialogs/LinkOpener.h"
#include "update/UpdateAddress.h"
#include "update/VersionCheck.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// connectSlotsByName() matches on_<name>_<signal> slots against this object name.
QCheckBox *checkBox(QWidget *parent, const char *name)
{
    auto *box = new QCheckBox(parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

} // namespace

ClientSettings::ClientSettings(QWidget *parent, VersionCheck *check, const QString &program)
    : QDialog(parent), m_check(check), m_program(program)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // build() must come first, because the other steps fill widgets it creates.
    build();
    fillLanguages();
    load();
    retranslateTexts();
    // This runs after build() has named the children, so the update button and the info page reach
    // their on_ slots.
    QMetaObject::connectSlotsByName(this);
    // Connected only after fillLanguages() has selected the stored language, so opening the dialog
    // does not store or reinstall that language.
    connect(m_locale, &QTreeWidget::itemSelectionChanged, this, &ClientSettings::retranslate);
    connect(m_autoStart, &QCheckBox::clicked, this, &ClientSettings::checkBoxEnableAutoStart);
}

void ClientSettings::build()
{
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("listWidget"));
    m_list->setIconSize(QSize(24, 24));
    m_list->setFixedWidth(150);
    // Rows and stack pages are added in the same order, because the row number is used as the page
    // index.
    for (const char *icon : {":/img/config.svg", ":/img/en.svg", ":/img/hint.svg"})
        new QListWidgetItem(QIcon(QLatin1String(icon)), QString(), m_list);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("stackedWidget"));

    auto *general = new QWidget(m_stack);
    m_autoStart = checkBox(general, "checkBoxEnableAutoStart");
    m_disableSplash = checkBox(general, "checkBoxDisableSplash");
    m_startMinimized = checkBox(general, "checkBoxStartMinimized");
    m_restoreLayout = checkBox(general, "checkBoxRestoreLayout");
    m_restoreGeometry = checkBox(general, "checkBoxRestoreGeometry");
    m_minimizeToTray = checkBox(general, "checkBoxDisableTrayicon");
    m_notifyOnFailure = checkBox(general, "checkBoxNotifyOnFailure");
    m_autoVersionCheck = checkBox(general, "checkBoxFinal");
    m_checkNow = new QPushButton(general);
    m_checkNow->setObjectName(QStringLiteral("pushButtonUpdate"));
    // Stops a focused Check now button from taking Enter, which stays with Save.
    m_checkNow->setAutoDefault(false);
    auto *generalLayout = new QVBoxLayout(general);
    for (QCheckBox *box :
         {m_autoStart, m_disableSplash, m_startMinimized, m_restoreLayout, m_restoreGeometry, m_minimizeToTray,
          m_notifyOnFailure})
        generalLayout->addWidget(box);
    auto *updateRow = new QHBoxLayout;
    updateRow->addWidget(m_autoVersionCheck);
    updateRow->addStretch();
    updateRow->addWidget(m_checkNow);
    generalLayout->addLayout(updateRow);
    generalLayout->addStretch();
    // A build without an update address has nothing to ask; offering the check would only
    // ever answer that.
    const bool updates = m_check ? m_check->hasEndpoint() : !UpdateAddress::endpoint().isEmpty();
    // With a version check given, its own endpoint decides; without one, the built-in update
    // address does. The options are hidden, not disabled.
    m_autoVersionCheck->setVisible(updates);
    m_checkNow->setVisible(updates);
    m_stack->addWidget(general);

    auto *localisation = new QWidget(m_stack);
    m_locale = new QTreeWidget(localisation);
    m_locale->setObjectName(QStringLiteral("listLocale"));
    m_locale->setColumnCount(2);
    m_locale->setRootIsDecorated(false);
    m_translator = new QLabel(localisation);
    m_translator->setWordWrap(true);
    auto *localeLayout = new QVBoxLayout(localisation);
    localeLayout->addWidget(m_locale);
    localeLayout->addWidget(m_translator);
    m_stack->addWidget(localisation);

    m_info = new QTextBrowser(m_stack);
    m_info->setObjectName(QStringLiteral("textBrowser"));
    // Links are ours to open: the browser would try to show a folder as a page.
    m_info->setOpenLinks(false);
    m_info->document()->setDefaultStyleSheet(QStringLiteral("a:link,a:visited {text-decoration:none}"));
    m_stack->addWidget(m_info);

    m_save = new QPushButton(this);
    m_save->setObjectName(QStringLiteral("pushButton_5"));
    m_save->setDefault(true);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("pushButton_4"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);

    auto *top = new QHBoxLayout;
    top->addWidget(m_list);
    // The list keeps its fixed 150 pixels, and the page takes any extra width.
    top->addWidget(m_stack, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    resize(620, 380);

    connect(m_list, &QListWidget::currentRowChanged, m_stack, &QStackedWidget::setCurrentIndex);
    // Selects the General row, to match the page the stack already shows first.
    m_list->setCurrentRow(0);
    connect(m_save, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void ClientSettings::fillLanguages()
{
    const LanguageList *languages = LanguageList::current();
    // Without a list, the language page stays empty and no row is selected.
    if (!languages)
        return;
    // Each language in its own words: whoever cannot read the current one still finds theirs.
    for (const LanguageEntry &entry : languages->entries()) {
        auto *item = new QTreeWidgetItem(m_locale, {entry.ownName, entry.code});
        // The code is kept in UserRole, where selectCurrentLanguage() and retranslate() read it.
        item->setData(0, Qt::UserRole, entry.code);
        item->setData(0, Qt::AccessibleTextRole, entry.ownName);
        if (!entry.iconPath.isEmpty())
            item->setIcon(0, QIcon(entry.iconPath));
        // For the built-in entry the tooltip reads English (United Kingdom).
        item->setToolTip(0, QStringLiteral("%1 (%2)").arg(entry.language, entry.country));
    }
    m_locale->resizeColumnToContents(0);
    selectCurrentLanguage();
}

void ClientSettings::selectCurrentLanguage()
{
    const QString code = GlobalSettings::instance().value(GlobalSettings::Language).toString();
    QTreeWidgetItem *english = nullptr;
    for (int i = 0; i < m_locale->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_locale->topLevelItem(i);
        const QString itemCode = item->data(0, Qt::UserRole).toString();
        // The stored code wins. If no row has it, for example because its translation file has
        // gone, the built-in English row is selected instead.
        if (itemCode == code) {
            m_locale->setCurrentItem(item);
            return;
        }
        if (!english && itemCode == LanguageList::builtInCode())
            english = item;
    }
    if (english)
        m_locale->setCurrentItem(english);
}

void ClientSettings::load()
{
    GlobalSettings &settings = GlobalSettings::instance();
    // The defaults here: splash shown, layout restored, version check and failure notices on;
    // everything else off.
    m_disableSplash->setChecked(settings.value(GlobalSettings::DisableSplashScreen, false).toBool());
    m_startMinimized->setChecked(settings.value(GlobalSettings::StartMinimized, false).toBool());
    m_restoreLayout->setChecked(settings.value(GlobalSettings::WindowRestoreLayout, true).toBool());
    m_restoreGeometry->setChecked(settings.value(GlobalSettings::WindowRestoreGeometry, false).toBool());
    m_minimizeToTray->setChecked(settings.value(GlobalSettings::MinimizeToTray, false).toBool());
    m_autoVersionCheck->setChecked(settings.value(GlobalSettings::NetworkAutoVersionCheck, true).toBool());
    m_notifyOnFailure->setChecked(settings.value(GlobalSettings::NotifyOnFailure, true).toBool());
    // Login start is read from the autostart file, not from the settings, so it shows what is
    // really there.
    m_autoStart->setChecked(AutoStart::isEnabled(m_program));
}

void ClientSettings::save()
{
    // Language and login start are not written here; they are applied the moment they change.
    GlobalSettings &settings = GlobalSettings::instance();
    settings.setValue(GlobalSettings::DisableSplashScreen, m_disableSplash->isChecked());
    settings.setValue(GlobalSettings::StartMinimized, m_startMinimized->isChecked());
    settings.setValue(GlobalSettings::WindowRestoreLayout, m_restoreLayout->isChecked());
    settings.setValue(GlobalSettings::WindowRestoreGeometry, m_restoreGeometry->isChecked());
    settings.setValue(GlobalSettings::MinimizeToTray, m_minimizeToTray->isChecked());
    settings.setValue(GlobalSettings::NetworkAutoVersionCheck, m_autoVersionCheck->isChecked());
    settings.setValue(GlobalSettings::NotifyOnFailure, m_notifyOnFailure->isChecked());
}

void ClientSettings::checkBoxEnableAutoStart()
{
    // Success shows in the check box itself; only a failure needs words.
    const bool enabled = AutoStart::isEnabled(m_program);
    // The file, not the box's new state, decides the direction: the entry is turned to the
    // opposite of what exists now.
    if (!AutoStart::setEnabled(m_program, !enabled))
        showAutoStartFailure();
    // Whatever happened, show what is there now.
    m_autoStart->setChecked(AutoStart::isEnabled(m_program));
}

void ClientSettings::showAutoStartFailure()
{
    // Names the autostart folder so the user knows which one to check.
    QMessageBox::warning(
        this, QCoreApplication::applicationName(),
        tr("Starting when you log in could not be changed.") + QLatin1Char('\n') +
            tr("Make sure the autostart folder %1 can be written.").arg(QFileInfo(AutoStart::filePath()).path()));
}

void ClientSettings::retranslate()
{
    QTreeWidgetItem *item = m_locale->currentItem();
    // Nothing happens while no row is current. Installing or removing a translation sends
    // LanguageChange to the widgets, so changeEvent() redraws this dialog too; choosing English
    // removes the translation.
    if (item && LanguageList::current())
        LanguageList::current()->selectLanguage(item->data(0, Qt::UserRole).toString());
}

void ClientSettings::on_pushButtonUpdate_clicked()
{
    if (m_check)
        m_check->check(true);
}

void ClientSettings::on_textBrowser_anchorClicked(const QUrl &link)
{
    // With openLinks off the browser does not follow links itself; this slot hands them to
    // LinkOpener.
    openLink(link);
}

void ClientSettings::openLink(const QUrl &link)
{
    LinkOpener::open(link);
}

void ClientSettings::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        // Rebuilds every text, the info page included, in the language now installed.
        retranslateTexts();
        event->accept();
        return;
    }
    QDialog::changeEvent(event);
}

void ClientSettings::showInfoPage()
{
    // The row is found from the info page's index in the stack, and the row change shows the page
    // through the connection.
    m_list->setCurrentRow(m_stack->indexOf(m_info));
}

void ClientSettings::retranslateTexts()
{
    setWindowTitle(tr("Client Settings"));
    const QStringList pages{tr("General"), tr("Localisation"), tr("Info")};
    // Three names for the three rows made in build(), in the same order.
    for (int i = 0; i < pages.size(); ++i)
        m_list->item(i)->setText(pages.at(i));
    ControlText::describe(m_list, tr("Pages"), tr("Choose a page of settings."));
    m_autoStart->setText(tr("Start when I log in"));
    ControlText::describe(m_autoStart, tr("Start when I log in"),
                          tr("Start the client in the tray when you log in (an entry in your autostart folder). "
                             "It takes effect at once."));
    m_disableSplash->setText(tr("Disable splash screen"));
    ControlText::describe(m_disableSplash, tr("Disable splash screen"), tr("Start without the splash screen."));
    m_startMinimized->setText(tr("Minimize on start"));
    ControlText::describe(m_startMinimized, tr("Minimize on start"), tr("Start with the window minimized."));
    m_restoreLayout->setText(tr("Restore window layout"));
    ControlText::describe(m_restoreLayout, tr("Restore window layout"),
                          tr("Start with the panels where you left them."));
    m_restoreGeometry->setText(tr("Restore window geometry"));
    ControlText::describe(m_restoreGeometry, tr("Restore window geometry"),
                          tr("Start with the window's last size and place."));
    m_minimizeToTray->setText(tr("Minimize to tray icon"));
    ControlText::describe(m_minimizeToTray, tr("Minimize to tray icon"),
                          tr("Minimizing hides the window in the system tray."));
    m_notifyOnFailure->setText(tr("Show a notification when a job fails"));
    ControlText::describe(m_notifyOnFailure, tr("Show a notification when a job fails"),
                          tr("While connected, tell on the desktop when a use of a job fails, for every job whose "
                             "own setting allows it."));
    m_autoVersionCheck->setText(tr("Automatically check for new version"));
    ControlText::describe(m_autoVersionCheck, tr("Automatically check for new version"),
                          tr("Ask once a day whether a newer version exists."));
    m_checkNow->setText(tr("Check now"));
    ControlText::describe(m_checkNow, tr("Check now"), tr("Ask now whether a newer version exists."));
    // The headers change with the language, while the rows keep each language's own name.
    m_locale->setHeaderLabels({tr("Language"), tr("Code")});
    ControlText::describe(m_locale, tr("Language"), tr("The language of the client; it changes at once."));
    m_translator->setText(tr("English texts by the Vestrel Pro developers."));
    ControlText::describe(m_info, tr("Info"), tr("Version and folders of the client."));
    // The info page is rebuilt as HTML so that its labels follow the language.
    m_info->setHtml(infoPage());
    m_save->setText(tr("Save"));
    ControlText::describe(m_save, tr("Save"), tr("Keep these settings."));
    m_cancel->setText(tr("Cancel"));
    ControlText::describe(m_cancel, tr("Cancel"),
                          tr("Close without keeping the options; language and login start stay."));
}

QString ClientSettings::infoPage() const
{
    // A default QSettings uses the same organisation and application names as the client's
    // settings, so this is the folder they live in.
    const QString settingsFolder = QFileInfo(QSettings().fileName()).absolutePath();
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const auto folderLink = [](const QString &label, const QString &folder) {
        return QStringLiteral("<a href='%1'><img src=':/img/server-log.svg' width='16' height='16'/> %2</a>"
                              " <span style='color:#666;'>%3</span>")
            .arg(QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded).toHtmlEscaped(), label.toHtmlEscaped(),
                 folder.toHtmlEscaped());
    };
    // The arguments fill %1 to %5 in order: the version label, the version, the two folder links,
    // and the closing line.
    return QStringLiteral("<div style='font-weight:bold'><p><span style='color:#666;'>%1</span>%2<br/><br/>%3<br/>%4"
                          "</p><p style='color:#666;font-size:15px;'>%5</p></div>")
        .arg(tr("Version: "), QCoreApplication::applicationVersion().toHtmlEscaped(),
             folderLink(tr("Settings folder"), settingsFolder), folderLink(tr("Data folder"), dataFolder),
             tr("Vestrel Pro schedules jobs on this computer.").toHtmlEscaped());
}
