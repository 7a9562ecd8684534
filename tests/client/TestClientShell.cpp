/*
 * Tests the application shell: settings keys and opacity cleanup, the translation list and how a
 * chosen language reaches open windows, the hint label, validation patterns, palette and style
 * sheet, the last-resort error text and the splash. initTestCase sets the identity and sends
 * native user-scope settings into a temporary folder. init clears that store before each test, so
 * a stored language or value never carries over. Translation tests copy the built German file into
 * a fresh folder through makeLocaleFolder and scan it with LanguageList, whose selection installs
 * or removes the translator. Widgets then pick up the new texts through the event loop, which is
 * why the tests wait with QTRY.
 */
#include "DialogValues.h"
#include "WindowWidgets.h"

#include "app/LastResort.h"
#include "app/MainApplication.h"
#include "app/Splash.h"
#include "desktop/GlobalSettings.h"
#include "desktop/LanguageList.h"
#include "desktop/TipLabel.h"
#include "mainwindow/JobEditorPage.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/OpacityMenu.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

// The application shell: settings store, translations, hint label, look, last resort.
class TestClientShell : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void opacityIsSanitised_data();
    void opacityIsSanitised();
    void settingsKeysAndDefaults();
    void codeFromFileName_data();
    void codeFromFileName();
    void localeFolderBesideTheProgramElseInstalled();
    void scanFindsTranslations();
    void storedLanguageIsSelectedAtOnce();
    void unknownStoredLanguageStaysEnglish();
    void selectingEnglishRemovesTheTranslation();
    void languagesGoByTheirOwnNames_data();
    void languagesGoByTheirOwnNames();
    void firstStartFollowsTheDesktop_data();
    void firstStartFollowsTheDesktop();
    void tipLabelRetranslatesAndShowsItsText();
    void dialogHelpOpensByKeyboard_data();
    void dialogHelpOpensByKeyboard();
    void windowFollowsLanguageChange();
    void openEditorFollowsLanguageChange();
    void validationPatterns_data();
    void validationPatterns();
    void paletteAndStyle();
    void lastResortTexts();
    void splashShowsTheVersion();

private:
    // A locale folder holding the built German translation under a prefixed name.
    bool makeLocaleFolder(QTemporaryDir &dir);

    // Lives for the whole test case, so the settings path set in initTestCase stays valid to the
    // end.
    QTemporaryDir m_config;
};

void TestClientShell::initTestCase()
{
    // The identity comes first; a QSettings built with no arguments takes the application's
    // organisation and name, and setPath puts native user-scope files under m_config.
    MainApplication::setIdentity();
    QVERIFY(m_config.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config.path());
}

void TestClientShell::init()
{
    // Empties the store for this organisation and application before every test.
    QSettings().clear();
}

bool TestClientShell::makeLocaleFolder(QTemporaryDir &dir)
{
    // The copy keeps the prefixed file name, so a scan has to strip the prefix; it returns false
    // when the folder is invalid or the copy fails.
    return dir.isValid() && QFile::copy(QStringLiteral(VSL_LOCALE_DIR "/vestrelpro-de_DE.qm"),
                                        dir.filePath(QStringLiteral("vestrelpro-de_DE.qm")));
}

void TestClientShell::opacityIsSanitised_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<double>("expected");
    // Values below a minimum, above 1, non-numbers and absent values all give 1.0, not a clamped
    // value; 0.333 is rounded to 0.33, and a numeric text such as 0.5 is converted.
    QTest::newRow("0.1 too low") << QVariant(0.1) << 1.0;
    QTest::newRow("0.333 rounded") << QVariant(0.333) << 0.33;
    QTest::newRow("0.25 kept") << QVariant(0.25) << 0.25;
    QTest::newRow("above 1") << QVariant(1.2) << 1.0;
    QTest::newRow("not a number") << QVariant(QStringLiteral("opaque")) << 1.0;
    QTest::newRow("absent") << QVariant() << 1.0;
    QTest::newRow("text number") << QVariant(QStringLiteral("0.5")) << 0.5;
}

void TestClientShell::opacityIsSanitised()
{
    QFETCH(QVariant, stored);
    QFETCH(double, expected);
    QCOMPARE(GlobalSettings::sanitizedOpacity(stored), expected);
}

void TestClientShell::settingsKeysAndDefaults()
{
    GlobalSettings &settings = GlobalSettings::instance();
    // A grouped key maps to Group/Name; a key without a group stands at the top level.
    QCOMPARE(settings.keyString(GlobalSettings::WindowOpacity), QStringLiteral("Window/Opacity"));
    QCOMPARE(settings.keyString(GlobalSettings::NetworkRecentHosts), QStringLiteral("Network/RecentHosts"));
    QCOMPARE(settings.keyString(GlobalSettings::TrayIconHintShown), QStringLiteral("TrayIconHintShown"));
    // init cleared the store, so the given default 54210 comes back.
    QCOMPARE(settings.value(GlobalSettings::NetworkServerPort, 54210).toInt(), 54210);
    settings.setValue(GlobalSettings::NetworkServerPort, 40000);
    // setValue writes through at once: a fresh QSettings sees 40000 before any sync.
    QCOMPARE(QSettings().value(QStringLiteral("Network/ServerPort")).toInt(), 40000);
    settings.sync();
    // After sync the file exists, and it lies under the temporary folder.
    QVERIFY(QFile::exists(QSettings().fileName()));
    QVERIFY(QSettings().fileName().startsWith(m_config.path()));
}

void TestClientShell::codeFromFileName_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("code");
    // The code is the text after the first hyphen up to the .qm extension, or the whole base name
    // without a hyphen; so a-b-pt_BR.qm gives b-pt_BR.
    QTest::newRow("prefix and hyphen") << "vestrelpro-de_DE.qm"
                                       << "de_DE";
    QTest::newRow("no hyphen") << "fr_FR.qm"
                               << "fr_FR";
    QTest::newRow("two hyphens") << "a-b-pt_BR.qm"
                                 << "b-pt_BR";
    QTest::newRow("dots") << "client.v2-it_IT.qm"
                          << "it_IT";
}

void TestClientShell::codeFromFileName()
{
    QFETCH(QString, fileName);
    QFETCH(QString, code);
    QCOMPARE(LanguageList::codeFromFileName(fileName), code);
}

void TestClientShell::localeFolderBesideTheProgramElseInstalled()
{
    // bin sits inside a temporary folder, so the installed location resolves to that folder's
    // share subfolder.
    QTemporaryDir prefix;
    const QString bin = prefix.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    // Installed: no folder beside the program, the translations are in the data folder.
    QCOMPARE(LanguageList::defaultLocaleDir(bin), prefix.filePath(QStringLiteral("share/vestrelpro/locale")));
    // A file of that name is no folder of translations.
    QFile file(bin + QStringLiteral("/locale"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QCOMPARE(LanguageList::defaultLocaleDir(bin), prefix.filePath(QStringLiteral("share/vestrelpro/locale")));
    // A build tree: the folder beside the program wins.
    QVERIFY(file.remove());
    QVERIFY(QDir().mkpath(bin + QStringLiteral("/locale")));
    QCOMPARE(LanguageList::defaultLocaleDir(bin), bin + QStringLiteral("/locale"));
}

void TestClientShell::scanFindsTranslations()
{
    QTemporaryDir dir;
    QVERIFY(makeLocaleFolder(dir));
    LanguageList list(dir.path());
    list.scan();
    // Two entries: the built-in one first with no file, then the one translation found.
    QCOMPARE(list.entries().size(), 2);
    QCOMPARE(list.entries().at(0).code, QStringLiteral("en_UK"));
    QVERIFY(list.entries().at(0).fileName.isEmpty());
    const LanguageEntry &german = list.entries().at(1);
    QCOMPARE(german.code, QStringLiteral("de_DE"));
    QCOMPARE(german.language, QStringLiteral("German"));
    QCOMPARE(german.country, QStringLiteral("Germany"));
    // Language and country come in English, and the icon is the code with .png in the same folder,
    // without the file's prefix.
    QCOMPARE(german.iconPath, dir.filePath(QStringLiteral("de_DE.png")));
    QCOMPARE(german.fileName, QStringLiteral("vestrelpro-de_DE.qm"));
    // With no stored language, scanning installs nothing.
    QVERIFY(!list.isTranslatorInstalled());

    // A missing folder leaves the built-in entry alone.
    LanguageList none(dir.filePath(QStringLiteral("missing")));
    none.scan();
    QCOMPARE(none.entries().size(), 1);
}

void TestClientShell::storedLanguageIsSelectedAtOnce()
{
    QTemporaryDir dir;
    QVERIFY(makeLocaleFolder(dir));
    // The stored code is applied by scan itself, without a selectLanguage call.
    GlobalSettings::instance().setValue(GlobalSettings::Language, QStringLiteral("de_DE"));
    {
        LanguageList list(dir.path());
        list.scan();
        QVERIFY(list.isTranslatorInstalled());
        // Both contexts are answered from the copied German file while the list exists.
        QCOMPARE(QCoreApplication::translate("MainWindow", "Not connected"), QStringLiteral("Nicht verbunden"));
        QCOMPARE(QCoreApplication::translate("TrayIcon", "&Quit"), QStringLiteral("&Beenden"));
    }
    // Destroying the list takes its translation away.
    QCOMPARE(QCoreApplication::translate("MainWindow", "Not connected"), QStringLiteral("Not connected"));
}

void TestClientShell::unknownStoredLanguageStaysEnglish()
{
    QTemporaryDir dir;
    QVERIFY(makeLocaleFolder(dir));
    // A stored code with no file behind it keeps English, and selecting it directly returns false.
    GlobalSettings::instance().setValue(GlobalSettings::Language, QStringLiteral("sv_SE"));
    LanguageList list(dir.path());
    list.scan();
    QVERIFY(!list.isTranslatorInstalled());
    QVERIFY(!list.selectLanguage(QStringLiteral("sv_SE")));
    QCOMPARE(QCoreApplication::translate("MainWindow", "Not connected"), QStringLiteral("Not connected"));
}

void TestClientShell::selectingEnglishRemovesTheTranslation()
{
    QTemporaryDir dir;
    QVERIFY(makeLocaleFolder(dir));
    LanguageList list(dir.path());
    list.scan();
    // Returns true when a translator was installed, and stores the code.
    QVERIFY(list.selectLanguage(QStringLiteral("de_DE")));
    QCOMPARE(GlobalSettings::instance().value(GlobalSettings::Language).toString(), QStringLiteral("de_DE"));
    // Selecting the built-in code returns false yet removes the translator and still stores en_UK.
    QVERIFY(!list.selectLanguage(LanguageList::builtInCode()));
    QVERIFY(!list.isTranslatorInstalled());
    QCOMPARE(GlobalSettings::instance().value(GlobalSettings::Language).toString(), QStringLiteral("en_UK"));
    QCOMPARE(QCoreApplication::translate("MainWindow", "Not connected"), QStringLiteral("Not connected"));
}

void TestClientShell::languagesGoByTheirOwnNames_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    // Each name is written in the language itself; the built-in entry carries its country in
    // brackets.
    QTest::newRow("built-in") << LanguageList::builtInCode() << "English (United Kingdom)";
    QTest::newRow("German") << "de_DE"
                            << "Deutsch";
    QTest::newRow("lower case of its own") << "fr_FR"
                                           << "Français";
    QTest::newRow("other script") << "ru_RU"
                                  << "Русский";
}

void TestClientShell::languagesGoByTheirOwnNames()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QCOMPARE(LanguageList::ownName(code), name);
}

void TestClientShell::firstStartFollowsTheDesktop_data()
{
    QTest::addColumn<QString>("stored"); // empty: the first start
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<bool>("german");

    QTest::newRow("German desktop") << ""
                                    << "de_DE" << true;
    // Only the de_DE file exists, and an Austrian desktop still gets it.
    QTest::newRow("Austrian desktop takes the German of Germany") << ""
                                                                  << "de_AT" << true;
    QTest::newRow("no translation for the desktop") << ""
                                                    << "sv_SE" << false;
    QTest::newRow("English desktop") << ""
                                     << "en_GB" << false;
    // A stored choice outranks the desktop language, even when a translation for the desktop
    // exists.
    QTest::newRow("a chosen language wins") << "en_UK"
                                            << "de_DE" << false;
}

void TestClientShell::firstStartFollowsTheDesktop()
{
    QFETCH(QString, stored);
    QFETCH(QString, desktop);
    QFETCH(bool, german);

    QTemporaryDir dir;
    QVERIFY(makeLocaleFolder(dir));
    // An empty value writes nothing, so the key stays absent after init and the start counts as
    // the first.
    if (!stored.isEmpty())
        GlobalSettings::instance().setValue(GlobalSettings::Language, stored);
    LanguageList list(dir.path());
    // The desktop locale is passed in, so the result does not depend on the machine running the
    // test.
    list.scan(QLocale(desktop));
    QCOMPARE(list.isTranslatorInstalled(), german);
    QCOMPARE(QCoreApplication::translate("MainWindow", "Not connected"),
             german ? QStringLiteral("Nicht verbunden") : QStringLiteral("Not connected"));
    // Taking German on a first start stores de_DE as the choice.
    if (german)
        QCOMPARE(GlobalSettings::instance().value(GlobalSettings::Language).toString(), QStringLiteral("de_DE"));
}

void TestClientShell::tipLabelRetranslatesAndShowsItsText()
{
    QWidget parent;
    TipLabel label(&parent);
    QCOMPARE(label.statusTip(), QStringLiteral("Click here to get more information"));

    QTemporaryDir dir;
    QVERIFY(makeLocaleFolder(dir));
    LanguageList list(dir.path());
    list.scan();
    QVERIFY(list.selectLanguage(QStringLiteral("de_DE")));
    // Installing a translator posts a LanguageChange event, so the label retranslates only once
    // the event loop runs; QTRY waits for it.
    QTRY_COMPARE(label.statusTip(), QStringLiteral("Hier klicken für mehr Informationen"));
    list.selectLanguage(LanguageList::builtInCode());
    QTRY_COMPARE(label.statusTip(), QStringLiteral("Click here to get more information"));

    // An empty text still opens a box, with the picture and no message.
    parent.show();
    QTest::mouseClick(&label, Qt::LeftButton);
    // openHint gives the box opened by the click; the QPointer turns null once the box is
    // destroyed.
    QPointer<QMessageBox> box = label.openHint();
    QVERIFY(box);
    QVERIFY(box->isVisible());
    QVERIFY(box->text().isEmpty());
    QVERIFY(!box->iconPixmap().isNull());
    QCOMPARE(box->buttons().size(), 1);
    QCOMPARE(box->buttons().at(0)->text(), QStringLiteral("Close"));
    box->buttons().at(0)->click();
    // Clicking Close destroys the box; QTRY waits because that happens through the event loop.
    QTRY_VERIFY(!box);

    label.setWhatsThis(QStringLiteral("Help text"));
    // With a whatsThis text set, the box shows exactly that text.
    QCOMPARE(label.showHint()->text(), QStringLiteral("Help text"));
}

void TestClientShell::dialogHelpOpensByKeyboard_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("begins");
    QTest::newRow("trigger") << "trigger"
                             << "A trigger says when its job runs.";
    QTest::newRow("task") << "task"
                          << "A task says what its job does when it runs.";
}

void TestClientShell::dialogHelpOpensByKeyboard()
{
    QFETCH(QString, dialog);
    QFETCH(QString, begins);
    // The flag is true only for the task row, so each row opens its own dialog kind.
    const std::unique_ptr<QDialog> shown = dialogOfKind(dialog == QLatin1String("task"));
    shown->show();
    // Waiting for exposure lets the dialog give focus to its first widget before the focus check.
    QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
    auto *help = shown->findChild<TipLabel *>(QStringLiteral("labelTip"));
    QVERIFY(help);
    // It opens on the kind, not on the help icon that comes first.
    QTRY_VERIFY(qobject_cast<QComboBox *>(QApplication::focusWidget()));
    // Tab reaches it like any button, and Space opens what it has to say.
    QVERIFY(help->focusPolicy() & Qt::TabFocus);
    // The help label takes focus like any button, so Space is delivered to it.
    help->setFocus();
    QTest::keyClick(help, Qt::Key_Space);
    QPointer<QMessageBox> box = help->openHint();
    QVERIFY(box);
    QVERIFY(box->text().startsWith(begins));
    box->close();
}

void TestClientShell::windowFollowsLanguageChange()
{
    MainWindow window;
    window.setUp();
    const WindowWidgets ui(&window);
    QTemporaryDir dir;
    QVERIFY(makeLocaleFolder(dir));
    LanguageList list(dir.path());
    list.scan();
    QVERIFY(list.selectLanguage(QStringLiteral("de_DE")));
    // Once the connection label has changed, the other texts are compared without waiting.
    QTRY_COMPARE(ui.labelConnection()->text(), QStringLiteral("Nicht verbunden"));
    QCOMPARE(ui.pushButtonConnect()->text(), QStringLiteral("Verbinden"));
    QCOMPARE(ui.trayIcon()->contextMenu()->actions().constLast()->text(), QStringLiteral("&Beenden"));
    // An OpacityMenu built after the switch shows its entries in German.
    QCOMPARE(OpacityMenu(&window).actions().constFirst()->text(), QStringLiteral("Deckkraft 25%"));
    // The first server tab carries no text in either language.
    QVERIFY(ui.tabWidgetServer()->tabText(0).isEmpty());
    list.selectLanguage(LanguageList::builtInCode());
    QTRY_COMPARE(ui.labelConnection()->text(), QStringLiteral("Not connected"));
}

void TestClientShell::openEditorFollowsLanguageChange()
{
    JobEditorPage editor;
    // A job is created so the editor's tabs and fields exist before the language changes.
    editor.createJob();
    const auto find = [&editor](const char *name) { return editor.findChild<QWidget *>(QLatin1String(name)); };
    QTemporaryDir dir;
    QVERIFY(makeLocaleFolder(dir));
    LanguageList list(dir.path());
    list.scan();
    QVERIFY(list.selectLanguage(QStringLiteral("de_DE")));
    // static_cast relies on the named children having these types; a renamed widget makes find
    // return null.
    const auto *tabs = static_cast<QTabWidget *>(find("tabWidgetJob"));
    QTRY_COMPARE(tabs->tabText(0), QStringLiteral("Allgemein"));
    QCOMPARE(static_cast<QCheckBox *>(find("checkBoxJobEnabled"))->text(), QStringLiteral("Aktiviert"));
    // Accessible names are retranslated along with visible texts.
    QCOMPARE(find("lineEditJobName")->accessibleName(), QStringLiteral("Name des Auftrags"));
    list.selectLanguage(LanguageList::builtInCode());
    QTRY_COMPARE(tabs->tabText(0), QStringLiteral("Main"));
}

void TestClientShell::validationPatterns_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("accepted");
    // File names reject slash, parenthesis and bar; folder paths allow slashes but not a star;
    // entries reject apostrophe and angle bracket but allow an ampersand; links reject an at sign.
    QTest::newRow("file name plain") << "valid_filename"
                                     << "report 2024.txt" << true;
    QTest::newRow("file name slash") << "valid_filename"
                                     << "a/b" << false;
    QTest::newRow("file name parenthesis") << "valid_filename"
                                           << "a(1)" << false;
    QTest::newRow("file name bar") << "valid_filename"
                                   << "a|b" << false;
    QTest::newRow("dir path slashes") << "valid_dirpath"
                                      << "/home/a/b c" << true;
    QTest::newRow("dir path star") << "valid_dirpath"
                                   << "/home/*" << false;
    QTest::newRow("xml entry apostrophe") << "valid_xmlentry"
                                          << "Tom's job" << false;
    QTest::newRow("xml entry angle") << "valid_xmlentry"
                                     << "a<b" << false;
    QTest::newRow("xml entry ampersand") << "valid_xmlentry"
                                         << "Backup & sync" << true;
    QTest::newRow("url plain") << "valid_url"
                               << "http://example.org/x" << true;
    QTest::newRow("url at") << "valid_url"
                            << "user@host" << false;
}

void TestClientShell::validationPatterns()
{
    QFETCH(QString, property);
    QFETCH(QString, input);
    QFETCH(bool, accepted);
    // The patterns are dynamic properties on the application object, read back here by name.
    MainApplication::setValidationPatterns(qApp);
    QRegularExpressionValidator validator(QRegularExpression(qApp->property(property.toLatin1()).toString()));
    int position = 0;
    // Only Acceptable counts as accepted; Intermediate counts as rejected. position is required by
    // the validate signature.
    QCOMPARE(validator.validate(input, position) == QValidator::Acceptable, accepted);
}

void TestClientShell::paletteAndStyle()
{
    // applyLook sets the application palette and style sheet; the sheet is cleared at the end so
    // later tests are not affected.
    MainApplication::applyLook(qApp);
    const QPalette palette = QApplication::palette();
    QCOMPARE(palette.color(QPalette::Active, QPalette::Window), QColor(QStringLiteral("#fbfbfb")));
    QCOMPARE(palette.color(QPalette::Disabled, QPalette::Highlight), QColor(QStringLiteral("#9fb1bf")));
    QCOMPARE(palette.color(QPalette::Active, QPalette::Link), QColor(QStringLiteral("#5a8026")));
    QVERIFY(qApp->styleSheet().startsWith(QStringLiteral("QGroupBox,QPushButton,QToolButton{font:bold 8pt;")));
    qApp->setStyleSheet(QString());
}

void TestClientShell::lastResortTexts()
{
    QCOMPARE(LastResort::title(), QStringLiteral("We are sorry, but an error has occurred"));
    const QString withText = LastResort::message("disk full");
    // A given error type is named, followed by a help sentence and the support address at the end.
    QVERIFY(withText.startsWith(QStringLiteral("Error Type: disk full\n\nIf you need help, please contact us at: ")));
    QVERIFY(withText.endsWith(LastResort::supportAddress()));
    // A null type reads as unknown and uses a shorter sentence before the address.
    QCOMPARE(LastResort::message(nullptr),
             QStringLiteral("Error Type: unknown\n\nPlease contact us at: ") + LastResort::supportAddress());
    // A long text is kept whole.
    const QByteArray longText(1000, 'x');
    // A 1000-character type text appears whole in the message, not shortened.
    QVERIFY(LastResort::message(longText.constData()).contains(QString::fromLatin1(longText)));
}

void TestClientShell::splashShowsTheVersion()
{
    // The version is set before the splash is built, and its text starts with that version.
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2.0.9"));
    Splash splash;
    QVERIFY(splash.text().startsWith(QStringLiteral("Version: 1.2.0.9\n")));
    // Each side must exceed 100 pixels, and the background must be translucent.
    QVERIFY(splash.width() > 100 && splash.height() > 100);
    QVERIFY(splash.testAttribute(Qt::WA_TranslucentBackground));
}

QTEST_MAIN(TestClientShell)
#include "TestClientShell.moc"
