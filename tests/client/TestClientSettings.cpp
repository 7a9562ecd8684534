/*
 * Tests the client settings dialog, the login-start entry it writes, the language list it shows,
 * the update-check controls and where links go. QuietClientSettings overrides the failure box and
 * the link opening, so tests can count failures and collect links without any window waiting for
 * an answer. initTestCase points the config home at a temporary folder before anything reads a
 * path. init then clears the option keys and the entry file before each test, so no test sees
 * another's state. The load-and-save test relies on kBoxes and kKeys pairing a check box name and
 * a settings key at the same index.
 */
#include "desktop/AutoStart.h"
#include "desktop/GlobalSettings.h"
#include "desktop/LanguageList.h"
#include "dialogs/ClientSettings.h"
#include "dialogs/LinkOpener.h"
#include "update/VersionCheck.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>

#include <iterator>

namespace {

// Records instead of showing: each reported autostart failure increments failures, and each link
// the dialog would open is appended to links, so no modal box or browser blocks a test.
class QuietClientSettings : public ClientSettings
{
public:
    using ClientSettings::ClientSettings;
    int failures = 0;
    QList<QUrl> links;

protected:
    void showAutoStartFailure() override { ++failures; }
    void openLink(const QUrl &link) override { links << link; }
};

// Index i here must name the check box that shows kKeys[i]; the static_assert checks only that
// both tables have the same count, not that the pairs match.
const char *const kBoxes[] = {"checkBoxDisableSplash",   "checkBoxStartMinimized",  "checkBoxRestoreLayout",
                              "checkBoxRestoreGeometry", "checkBoxDisableTrayicon", "checkBoxFinal",
                              "checkBoxNotifyOnFailure"};
const GlobalSettings::Key kKeys[] = {GlobalSettings::DisableSplashScreen, GlobalSettings::StartMinimized,
                                     GlobalSettings::WindowRestoreLayout, GlobalSettings::WindowRestoreGeometry,
                                     GlobalSettings::MinimizeToTray,      GlobalSettings::NetworkAutoVersionCheck,
                                     GlobalSettings::NotifyOnFailure};
// Seven pairs, used to size the row of absent values and to bound every loop over the options.
constexpr int kOptions = int(std::size(kKeys));
static_assert(std::size(kBoxes) == std::size(kKeys));

} // namespace

// The client's own settings dialog, the login start it writes into a temporary home, and
// the links of its info page.
class TestClientSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void optionsLoadAndSave_data();
    void optionsLoadAndSave();
    void autoStartIsWrittenReadBackAndRemoved();
    void autoStartSuccessShowsNoBox();
    void autoStartFailureIsReported();
    void updateCheckOnlyWithAnAddress_data();
    void updateCheckOnlyWithAnAddress();
    void languageListShowsOwnNames();
    void autoStartExecQuoting_data();
    void autoStartExecQuoting();
    void foreignAutoStartCountsAsAbsent();
    void links_data();
    void links();
    void infoPageLinksGoToTheOpener();
    void checkNowAsksTheWindowsCheck();

private:
    QTemporaryDir m_home;
    QString m_program = QStringLiteral("/opt/vestrel pro/bin/VestrelPro");
};

void TestClientSettings::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Set before any dialog or AutoStart call, so the autostart folder resolves inside the
    // temporary home, as autoStartIsWrittenReadBackAndRemoved checks.
    qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
    QCoreApplication::setOrganizationName("VestrelTest");
    QCoreApplication::setApplicationName("ClientSettings");
}

void TestClientSettings::init()
{
    // Every row starts with no stored option and no entry file; QFile::remove on a missing file
    // only returns false.
    for (GlobalSettings::Key key : kKeys)
        GlobalSettings::instance().remove(key);
    QFile::remove(AutoStart::filePath());
}

void TestClientSettings::optionsLoadAndSave_data()
{
    QTest::addColumn<QVariantList>("stored"); // invalid: key absent
    QTest::addColumn<QList<bool>>("shown");
    QTest::addColumn<int>("clicked"); // index of the box the user clicks, -1 none
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QList<bool>>("saved");

    // Seven invalid QVariants: no key gets written, so the dialog must show its own defaults.
    const QVariantList absent(kOptions);
    // Without stored keys, splash, minimized, geometry and tray are off; layout, version check and
    // failure notices are on.
    const QList<bool> defaults{false, false, true, false, false, true, true};
    QTest::newRow("defaults, saved") << absent << defaults << -1 << true << defaults;
    // Clicking index 2 turns restore layout from on to off, so after OK the saved list differs
    // from the defaults only there.
    QTest::newRow("layout off, saved") << absent << defaults << 2 << true
                                       << QList<bool>{false, false, false, false, false, true, true};
    QTest::newRow("failure notices off, saved") << absent << defaults << 6 << true
                                                << QList<bool>{false, false, true, false, false, true, false};
    const QVariantList stored{true, true, false, true, true, false, false};
    const QList<bool> storedBools{true, true, false, true, true, false, false};
    QTest::newRow("stored, minimized off, saved")
        << stored << storedBools << 1 << true << QList<bool>{true, false, false, true, true, false, false};
    // Cancel after the same click leaves every key at its stored value, so saved equals
    // storedBools.
    QTest::newRow("stored, minimized off, cancelled") << stored << storedBools << 1 << false << storedBools;
}

void TestClientSettings::optionsLoadAndSave()
{
    QFETCH(QVariantList, stored);
    QFETCH(QList<bool>, shown);
    QFETCH(int, clicked);
    QFETCH(bool, accepted);
    QFETCH(QList<bool>, saved);

    GlobalSettings &settings = GlobalSettings::instance();
    for (int i = 0; i < kOptions; ++i) {
        // Only valid entries are written; an invalid one keeps its key absent.
        if (stored.at(i).isValid())
            settings.setValue(kKeys[i], stored.at(i));
    }
    {
        // The block ends the dialog before the final checks, so they see what is left in the
        // settings once it is gone.
        QuietClientSettings dialog(nullptr, nullptr, m_program);
        for (int i = 0; i < kOptions; ++i)
            QCOMPARE(dialog.findChild<QCheckBox *>(kBoxes[i])->isChecked(), shown.at(i));
        if (clicked >= 0)
            dialog.findChild<QCheckBox *>(kBoxes[clicked])->click();
        // The test treats pushButton_5 as accepting and pushButton_4 as cancelling; save runs only
        // when the result is Accepted.
        dialog.findChild<QPushButton *>(accepted ? "pushButton_5" : "pushButton_4")->click();
        if (dialog.result() == QDialog::Accepted)
            dialog.save();
    }
    for (int i = 0; i < kOptions; ++i) {
        if (!accepted && !stored.at(i).isValid())
            QVERIFY(!settings.contains(kKeys[i]));
        else
            QCOMPARE(settings.value(kKeys[i]).toBool(), saved.at(i));
    }
}

void TestClientSettings::autoStartIsWrittenReadBackAndRemoved()
{
    // The entry lives in the autostart folder of the temporary config home set in initTestCase.
    QCOMPARE(AutoStart::filePath(), m_home.path() + "/autostart/VestrelPro.desktop");
    QuietClientSettings dialog(nullptr, nullptr, m_program);
    auto *box = dialog.findChild<QCheckBox *>("checkBoxEnableAutoStart");
    QCOMPARE(box->text(), QStringLiteral("Start when I log in"));
    QVERIFY(!box->isChecked());

    // The click writes the entry at once, with no save; success leaves failures at 0.
    box->click();
    QCOMPARE(dialog.failures, 0);
    QVERIFY(box->isChecked());
    QFile file(AutoStart::filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    file.close();
    QVERIFY(text.startsWith("[Desktop Entry]\n"));
    // The program path is quoted because it holds a space, and -auto follows it.
    QVERIFY(text.contains("\nExec=\"/opt/vestrel pro/bin/VestrelPro\" -auto\n"));
    QVERIFY(text.contains("\nType=Application\n"));
    // A new dialog reads the state back from the file.
    QVERIFY(QuietClientSettings(nullptr, nullptr, m_program)
                .findChild<QCheckBox *>("checkBoxEnableAutoStart")
                ->isChecked());

    // Unchecking deletes the file rather than leaving an entry behind.
    box->click();
    QCOMPARE(dialog.failures, 0);
    QVERIFY(!box->isChecked());
    QVERIFY(!QFile::exists(AutoStart::filePath()));
}

void TestClientSettings::autoStartSuccessShowsNoBox()
{
    // The plain dialog is used so a real box would appear; the zero timer runs inside any modal
    // loop the click opens, closes the box and records that one was shown.
    ClientSettings dialog(nullptr, nullptr, m_program);
    bool boxShown = false;
    QTimer::singleShot(0, [&boxShown] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            boxShown = true;
            box->close();
        }
    });
    dialog.findChild<QCheckBox *>("checkBoxEnableAutoStart")->click();
    // With no modal loop, this is where the zero timer gets its turn, so boxShown is settled
    // before the check.
    QCoreApplication::processEvents();
    QVERIFY(AutoStart::isEnabled(m_program));
    QVERIFY(!boxShown);
}

void TestClientSettings::autoStartFailureIsReported()
{
    // A file where the autostart folder belongs: the entry cannot be written, even by root.
    const QString folder = QFileInfo(AutoStart::filePath()).path();
    // Removing the folder and putting a file of the same name there makes creating the folder
    // fail.
    QDir(folder).removeRecursively();
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QuietClientSettings dialog(nullptr, nullptr, m_program);
    auto *box = dialog.findChild<QCheckBox *>("checkBoxEnableAutoStart");
    box->click();
    // Exactly one failure is reported, and the box goes back to unchecked.
    QCOMPARE(dialog.failures, 1);
    QVERIFY(!box->isChecked());
    // init removes only the entry file, so the blocker must go here or later tests could not
    // create the folder.
    QVERIFY(QFile::remove(folder));
}

void TestClientSettings::updateCheckOnlyWithAnAddress_data()
{
    QTest::addColumn<QUrl>("endpoint");
    QTest::addColumn<bool>("offered");
    QTest::newRow("built without an address") << QUrl() << false;
    QTest::newRow("with an address") << QUrl("https://updates.example/check") << true;
}

void TestClientSettings::updateCheckOnlyWithAnAddress()
{
    QFETCH(QUrl, endpoint);
    QFETCH(bool, offered);
    QWidget window;
    VersionCheck check(&window);
    check.setEndpoint(endpoint);
    QuietClientSettings dialog(nullptr, &check, m_program);
    // isHidden rather than isVisible, because the dialog is never shown and isVisible would be
    // false for every child.
    QCOMPARE(!dialog.findChild<QCheckBox *>("checkBoxFinal")->isHidden(), offered);
    QCOMPARE(!dialog.findChild<QPushButton *>("pushButtonUpdate")->isHidden(), offered);
}

void TestClientSettings::languageListShowsOwnNames()
{
    QTemporaryDir locale;
    QFile file(locale.filePath("vestrelpro-de_DE.qm"));
    QVERIFY(file.open(QIODevice::WriteOnly)); // never loaded: choosing it only stores the code
    file.close();
    // The built-in code is stored so the built-in row is current when the dialog opens.
    GlobalSettings::instance().setValue(GlobalSettings::Language, LanguageList::builtInCode());
    LanguageList languages(locale.path());
    languages.scan();
    QuietClientSettings dialog(nullptr, nullptr, m_program);
    auto *list = dialog.findChild<QTreeWidget *>("listLocale");
    // The list holds the built-in entry first and then the one file found, each by its own name.
    QCOMPARE(list->topLevelItemCount(), 2);
    QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("English (United Kingdom)"));
    QCOMPARE(list->topLevelItem(1)->text(0), QStringLiteral("Deutsch"));
    QCOMPARE(list->currentItem(), list->topLevelItem(0));
    // Changing the current row stores its code at once, with no save.
    list->setCurrentItem(list->topLevelItem(1));
    QCOMPARE(GlobalSettings::instance().value(GlobalSettings::Language).toString(), QStringLiteral("de_DE"));
}

void TestClientSettings::autoStartExecQuoting_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("exec");
    // In the expected lines a double quote or dollar gets two backslashes before it, a backslash
    // becomes four, and a per cent sign is doubled; the C++ literals double every backslash again.
    QTest::newRow("plain") << "/usr/bin/VestrelPro"
                           << "\"/usr/bin/VestrelPro\" -auto";
    QTest::newRow("space") << "/a b/VestrelPro"
                           << "\"/a b/VestrelPro\" -auto";
    QTest::newRow("quote and dollar") << "/a\"$b/x"
                                      << "\"/a\\\\\"\\\\$b/x\" -auto";
    QTest::newRow("backslash") << "/a\\b"
                               << "\"/a\\\\\\\\b\" -auto";
    QTest::newRow("per cent") << "/a%b"
                              << "\"/a%%b\" -auto";
}

void TestClientSettings::autoStartExecQuoting()
{
    QFETCH(QString, program);
    QFETCH(QString, exec);
    QCOMPARE(AutoStart::execLine(program), exec);
}

void TestClientSettings::foreignAutoStartCountsAsAbsent()
{
    // An entry for another program, or without -auto, is not ours; clicking overwrites it.
    QVERIFY(AutoStart::setEnabled("/usr/bin/other", true));
    QuietClientSettings dialog(nullptr, nullptr, m_program);
    auto *box = dialog.findChild<QCheckBox *>("checkBoxEnableAutoStart");
    QVERIFY(!box->isChecked());
    box->click();
    QVERIFY(box->isChecked());
    QVERIFY(AutoStart::isEnabled(m_program));
    // The click overwrote the file with this program's entry, so the other program now reads as
    // disabled.
    QVERIFY(!AutoStart::isEnabled("/usr/bin/other"));
}

void TestClientSettings::links_data()
{
    QTest::addColumn<QUrl>("link");
    QTest::addColumn<QUrl>("opened");
    // The folder is taken in canonical form, and the rows expect that same form back.
    const QString folder = QDir(m_home.path()).canonicalPath();
    QTest::newRow("https") << QUrl("https://example.org/faq") << QUrl("https://example.org/faq");
    QTest::newRow("http") << QUrl("http://example.org/") << QUrl("http://example.org/");
    QTest::newRow("mailto") << QUrl("mailto:team@example.org") << QUrl("mailto:team@example.org");
    QTest::newRow("folder as file url") << QUrl::fromLocalFile(folder) << QUrl::fromLocalFile(folder);
    // A bare path naming an existing folder becomes a file URL; a path that is not a folder,
    // command-like text, other schemes and relative paths give an empty QUrl, which opens nothing.
    QTest::newRow("folder as path") << QUrl(folder) << QUrl::fromLocalFile(folder);
    QTest::newRow("a file, not a folder") << QUrl::fromLocalFile(folder + "/none") << QUrl();
    QTest::newRow("command-like text") << QUrl("x; rm -rf ~") << QUrl();
    QTest::newRow("other scheme") << QUrl("javascript:alert(1)") << QUrl();
    QTest::newRow("relative path") << QUrl("bin") << QUrl();
}

void TestClientSettings::links()
{
    QFETCH(QUrl, link);
    QFETCH(QUrl, opened);
    QCOMPARE(LinkOpener::target(link), opened);
}

void TestClientSettings::infoPageLinksGoToTheOpener()
{
    QuietClientSettings dialog(nullptr, nullptr, m_program);
    auto *browser = dialog.findChild<QTextBrowser *>("textBrowser");
    // The browser must not follow clicks itself; emitting anchorClicked directly checks that the
    // dialog hands the link to openLink.
    QVERIFY(!browser->openLinks());
    // The page carries at least one file link.
    QVERIFY(browser->toHtml().contains("file://"));
    emit browser->anchorClicked(QUrl("https://example.org/"));
    QCOMPARE(dialog.links, QList<QUrl>{QUrl("https://example.org/")});
}

void TestClientSettings::checkNowAsksTheWindowsCheck()
{
    QWidget window;
    VersionCheck check(&window);
    check.setEndpoint(QUrl());
    QSignalSpy finished(&check, &VersionCheck::finished);
    QuietClientSettings dialog(nullptr, &check, m_program);
    // Without an address the check says so itself; answer its box.
    QTimer::singleShot(0, [] {
        if (QWidget *box = QApplication::activeModalWidget())
            box->close();
    });
    // Without an address the check still emits finished once by the time the click returns, with
    // true as its second argument.
    dialog.findChild<QPushButton *>("pushButtonUpdate")->click();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().at(1).toBool(), true);
}

QTEST_MAIN(TestClientSettings)
#include "TestClientSettings.moc"
