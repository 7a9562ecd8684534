/*
 * Exercises the server settings dialog by driving its named child widgets the way a user would.
 * Each test first loads a Settings answer into the dialog. It then edits controls and clicks
 * buttons, and checks three things: what a recording Sender captured as UpdateSettings requests,
 * what the overridden question and warning hooks recorded, and whether the dialog deleted itself.
 * The data-driven submit test describes its edits as a semicolon-separated script of name=value
 * steps. Dialogs created on the stack turn off WA_DeleteOnClose, while heap dialogs are watched
 * through a QPointer that goes null once the dialog is deleted.
 */
#include "dialogs/ServerSettings.h"
#include "protocol/PasswordDigest.h"
#include "protocol/RequestBuilder.h"
#include "protocol/ResponseReader.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

namespace {

// The dialog as the window opens it: with the Data block of a Settings answer, read.
bool loadData(ServerSettings &dialog, const QString &data)
{
    // The Data block is wrapped in a Settings Response root because ResponseReader::settings reads
    // a whole answer; an empty optional means the text was refused, and load is then never called.
    const std::optional<SettingsResponse> settings =
        ResponseReader::settings(QStringLiteral("<Response Type='Settings'>") + data + QStringLiteral("</Response>"));
    if (!settings)
        return false;
    dialog.load(*settings);
    return true;
}

// A dialog whose questions answer as told and whose warnings are remembered.
class QuietServerSettings : public ServerSettings
{
public:
    using ServerSettings::ServerSettings;
    // answer is returned from every askYesNo call, questions keeps the asked titles in order, and
    // warnings keeps each warning as "title|text".
    bool answer = true;
    QStringList questions;
    QStringList warnings;

protected:
    // Only the title is recorded, so checks match on titles such as "Remove password"; the body
    // text is ignored.
    bool askYesNo(const QString &title, const QString &) override
    {
        questions << title;
        return answer;
    }
    // Title and text are joined into one string so a single contains() can match words from either
    // part.
    void showWarning(const QString &title, const QString &text) override { warnings << title + '|' + text; }
};

// Argument order is fixed: data("100", "1", "54210", "1") gives bandwidth 100, remote access on,
// port 54210 and a password already set.
QString data(const QString &bandwidth, const QString &remote, const QString &port, const QString &passwordSet)
{
    return QStringLiteral("<Data><Bandwidth>%1</Bandwidth><AllowRemoteAccess>%2</AllowRemoteAccess>"
                          "<PortTCP>%3</PortTCP><PasswordSet>%4</PasswordSet></Data>")
        .arg(bandwidth, remote, port, passwordSet);
}

// A recorded "UpdateSettings" request; empty when nothing was sent.
struct Sent
{
    // Each successful send appends the request text built by RequestBuilder, in call order.
    QStringList requests;
    // When false, the sender returns false without recording anything, which is how a send failure
    // reaches the dialog.
    bool connected = true;
    ServerSettings::Sender sender()
    {
        // The lambda captures this, so the Sent object must outlive every dialog holding the
        // sender; each test declares it before the dialog.
        return [this](const SettingsChange &change) {
            if (!connected)
                return false;
            requests << RequestBuilder::updateSettings(change);
            return true;
        };
    }
};

} // namespace

// The server settings dialog: what each change sends, and what it refuses to do.
class TestServerSettings : public QObject
{
    Q_OBJECT

private slots:
    void submitSendsOnlyChanges_data();
    void submitSendsOnlyChanges();
    void unreadableDataIsRefused_data();
    void unreadableDataIsRefused();
    void clearingThePasswordAsksFirst();
    void submitWhileDisconnectedKeepsTheDialog();
    void cancelDeletesTheDialog();
    void clearLogAsksForConfirmation();
    void everyControlHasANameAndTip();
    void passwordIsMaskedWithAShowToggle();
    void warningMakesRoomForItself();
    void historyLimitsOnlyWhereTheServiceKeepsThem();
};

// Each row gives the loaded Data block, an edit script, and the inner Data content the single
// request must carry; an empty value means no request, and "-" means the dialog refuses with a
// warning.
void TestServerSettings::submitSendsOnlyChanges_data()
{
    QTest::addColumn<QString>("loaded");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("expected"); // the Data block sent, or empty for none

    // The untouched rows check that loading and then submitting sends nothing, even for odd input
    // such as bandwidth -1 or a Data block without a port.
    const QString normal = data("100000", "1", "5000", "1");
    QTest::newRow("untouched, port below old minimum") << normal << ""
                                                       << "";
    QTest::newRow("fast link untouched") << data("10000000", "1", "54210", "1") << ""
                                         << "";
    QTest::newRow("no network speed known") << data("-1", "0", "54210", "0") << ""
                                            << "";
    QTest::newRow("missing port stays unsent") << "<Data><Bandwidth>5</Bandwidth></Data>"
                                               << ""
                                               << "";
    QTest::newRow("port") << normal << "port=1025"
                          << "<PortTCP>1025</PortTCP>";
    // portvalue sets the value directly, so the spin box clamps 70000 to its maximum of 65535.
    QTest::newRow("port above range is corrected") << normal << "portvalue=70000"
                                                   << "<PortTCP>65535</PortTCP>";
    // port goes through typed text, and the spin box corrects 80 up to its minimum of 1025.
    QTest::newRow("port below range is corrected") << normal << "port=80"
                                                   << "<PortTCP>1025</PortTCP>";
    QTest::newRow("bandwidth") << normal << "bandwidth=2000000"
                               << "<Bandwidth>2000000</Bandwidth>";
    QTest::newRow("remote off") << normal << "remote=0"
                                << "<AllowRemoteAccess>false</AllowRemoteAccess>";
    QTest::newRow("clear log") << normal << "clearlog"
                               << "<ClearLogFile>true</ClearLogFile>";
    QTest::newRow("new password without one set") << data("56", "0", "54210", "0") << "password=secret"
                                                  << "<AccessHash>" + PasswordDigest::of("secret") + "</AccessHash>";
    // Clearing and then typing sends only the digest of the new text, not an empty hash followed
    // by a new one.
    QTest::newRow("password set, cleared and replaced") << normal << "clearpassword;password=neu"
                                                        << "<AccessHash>" + PasswordDigest::of("neu") + "</AccessHash>";
    // An empty AccessHash element is how a password removal is sent.
    QTest::newRow("password set, cleared") << normal << "clearpassword"
                                           << "<AccessHash></AccessHash>";
    QTest::newRow("password set, typed over without clearing")
        << normal << "password=neu"
        << "<AccessHash>" + PasswordDigest::of("neu") + "</AccessHash>";
    // Typing and then erasing returns the field to its loaded state, so nothing counts as changed.
    QTest::newRow("password set, typed and erased again") << normal << "password=neu;password="
                                                          << "";
    // Clearing when no password was set is not a change, so nothing is sent.
    QTest::newRow("no password, cleared, left empty") << data("56", "0", "54210", "0") << "clearpassword"
                                                      << "";
    const QString keeping = QString(normal).replace("</Data>", "<KeepLogDays>90</KeepLogDays></Data>");
    QTest::newRow("keep logs untouched") << keeping << ""
                                         << "";
    QTest::newRow("keep logs") << keeping << "keeplogs=30"
                               << "<KeepLogDays>30</KeepLogDays>";
    QTest::newRow("keep logs forever") << keeping << "keeplogs=0"
                                       << "<KeepLogDays>0</KeepLogDays>";
    // KeepLogDays is only sent when the loaded Data contained it; an edit is ignored otherwise.
    QTest::newRow("older service keeps no such setting") << normal << "keeplogs=30"
                                                         << "";
    const QString history =
        QString(normal).replace("</Data>", "<HistoryUsesPerJob>100</HistoryUsesPerJob><HistoryDays>90</HistoryDays>"
                                           "<HistoryMegabytes>200</HistoryMegabytes></Data>");
    QTest::newRow("history limits untouched") << history << ""
                                              << "";
    QTest::newRow("history uses") << history << "historyuses=500"
                                  << "<HistoryUsesPerJob>500</HistoryUsesPerJob>";
    QTest::newRow("history days and size") << history << "historydays=30;historymb=1"
                                           << "<HistoryDays>30</HistoryDays><HistoryMegabytes>1</HistoryMegabytes>";
    // Clamping to spin box ranges: 200000 uses becomes 100000, 0 days becomes 1, and 2000000
    // megabytes becomes 1048576 (1024 × 1024).
    QTest::newRow("history limits held to what the service takes")
        << history << "historyuses=200000;historydays=0;historymb=2000000"
        << "<HistoryUsesPerJob>100000</HistoryUsesPerJob><HistoryDays>1</HistoryDays>"
           "<HistoryMegabytes>1048576</HistoryMegabytes>";
    QTest::newRow("older service keeps no history") << normal << "historyuses=500;historydays=30"
                                                    << "";
    const QString metrics = QString(normal).replace("</Data>", "<MetricsFile>/srv/a b.prom</MetricsFile></Data>");
    QTest::newRow("metrics file untouched") << metrics << ""
                                            << "";
    // The ampersand must come out escaped as &amp; in the request XML.
    QTest::newRow("metrics file changed") << metrics << "metrics=/var/lib/node&exporter/v.prom"
                                          << "<MetricsFile>/var/lib/node&amp;exporter/v.prom</MetricsFile>";
    QTest::newRow("metrics file emptied") << metrics << "metrics="
                                          << "<MetricsFile></MetricsFile>";
    // The service would keep its old path; the dialog says why and stays open.
    QTest::newRow("metrics file relative") << metrics << "metrics=v.prom"
                                           << "-";
    // Without a MetricsFile element in the loaded Data, an edited path is not sent.
    QTest::newRow("older service writes no metrics") << normal << "metrics=/srv/v.prom"
                                                     << "";
}

void TestServerSettings::submitSendsOnlyChanges()
{
    QFETCH(QString, loaded);
    QFETCH(QString, edit);
    QFETCH(QString, expected);

    Sent sent;
    // The dialog is parentless and on the heap because submitting deletes it; the QPointer records
    // that deletion instead of leaving a dangling raw pointer.
    auto *dialog = new QuietServerSettings(nullptr, sent.sender());
    QPointer<ServerSettings> guard(dialog);
    QVERIFY(loadData(*dialog, loaded));
    // SkipEmptyParts turns an empty script into no steps. section('=', 1) keeps everything after
    // the first '=', so "password=" yields an empty value.
    for (const QString &step : edit.split(';', Qt::SkipEmptyParts)) {
        const QString name = step.section('=', 0, 0);
        const QString value = step.section('=', 1);
        // port types into the inner editor, while portvalue calls setValue, so the two rows cover
        // text correction and value clamping separately.
        if (name == "port") {
            auto *spin = dialog->findChild<QSpinBox *>("spinBoxPort");
            // As typed: the editor takes any text, the spin box corrects it when it reads it.
            spin->findChild<QLineEdit *>()->setText(value);
            // interpretText makes the spin box parse and correct the text now, rather than when
            // focus leaves it.
            spin->interpretText();
        } else if (name == "portvalue") {
            dialog->findChild<QSpinBox *>("spinBoxPort")->setValue(value.toInt());
        } else if (name.startsWith("history")) {
            // Any other name starting with "history", such as historymb, falls through to the
            // megabytes box.
            const char *box = name == "historyuses"   ? "spinBoxHistoryUses"
                              : name == "historydays" ? "spinBoxHistoryDays"
                                                      : "spinBoxHistoryMegabytes";
            dialog->findChild<QSpinBox *>(box)->setValue(value.toInt());
        } else if (name == "keeplogs") {
            dialog->findChild<QSpinBox *>("spinBoxKeepLogs")->setValue(value.toInt());
        } else if (name == "bandwidth") {
            dialog->findChild<QSpinBox *>("spinBoxBandwidth")->setValue(value.toInt());
        } else if (name == "remote") {
            dialog->findChild<QGroupBox *>("groupBoxAllowRemote")->setChecked(value == "1");
        } else if (name == "clearlog") {
            dialog->findChild<QPushButton *>("pushButtonClearLogFile")->click();
        } else if (name == "clearpassword") {
            dialog->findChild<QToolButton *>("toolButtonClearPassword")->click();
        } else if (name == "password") {
            dialog->findChild<QLineEdit *>("lineEditPassword")->setText(value);
        } else if (name == "metrics") {
            dialog->findChild<QLineEdit *>("lineEditMetricsFile")->setText(value);
        }
    }
    dialog->findChild<QPushButton *>("pushButtonSubmit")->click();
    // For a refused submit, nothing may be sent, exactly one warning must mention an absolute
    // path, and the dialog must still exist, so it is deleted by hand.
    if (expected == "-") {
        QCOMPARE(sent.requests, QStringList());
        QCOMPARE(dialog->warnings.size(), 1);
        QVERIFY(dialog->warnings.first().contains("absolute path"));
        QVERIFY(!guard.isNull());
        delete dialog;
        return;
    }
    // The expected content is wrapped in the full request envelope, so element order and escaping
    // must match RequestBuilder exactly, and there must be exactly one request.
    if (expected.isEmpty())
        QCOMPARE(sent.requests, QStringList());
    else
        QCOMPARE(sent.requests, QStringList{"<Request Type='UpdateSettings'><Data>" + expected + "</Data></Request>"});
    // Submitting closes the dialog, and a closed dialog is gone.
    QTRY_VERIFY(guard.isNull());
}

void TestServerSettings::unreadableDataIsRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("not xml") << "<Data><Port";
    QTest::newRow("empty") << "";
    QTest::newRow("other root") << "<Other/>";
}

// Loading fails before anything could be submitted, so an empty Sender is enough.
void TestServerSettings::unreadableDataIsRefused()
{
    QFETCH(QString, text);
    QuietServerSettings dialog(nullptr, {});
    // The dialog lives on the stack, and deleting it on close would free stack memory.
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    QVERIFY(!loadData(dialog, text));
}

// Clearing shows the no-password label at once. Declining the question on submit sends nothing and
// keeps the dialog open, and a later accepted submit sends one request.
void TestServerSettings::clearingThePasswordAsksFirst()
{
    Sent sent;
    auto *dialog = new QuietServerSettings(nullptr, sent.sender());
    QPointer<ServerSettings> guard(dialog);
    QVERIFY(loadData(*dialog, data("100", "1", "54210", "1")));
    QVERIFY(dialog->findChild<QLabel *>("labelNoPassword")->isHidden());
    dialog->findChild<QToolButton *>("toolButtonClearPassword")->click();
    // The dialog says it before anything is sent...
    QVERIFY(!dialog->findChild<QLabel *>("labelNoPassword")->isHidden());
    // The answer is read at each question, so changing it between clicks changes the outcome.
    dialog->answer = false;
    dialog->findChild<QPushButton *>("pushButtonSubmit")->click();
    QCOMPARE(dialog->questions, QStringList{"Remove password"});
    QVERIFY(sent.requests.isEmpty());
    QVERIFY(!guard.isNull());
    // ...and asks again on the next try.
    dialog->answer = true;
    // The question is asked a second time here; only the resulting single request is checked.
    dialog->findChild<QPushButton *>("pushButtonSubmit")->click();
    QCOMPARE(sent.requests.size(), 1);
    QTRY_VERIFY(guard.isNull());
}

// A send failure must raise a warning containing "not sent" and leave the dialog visible with its
// edits, so a later retry can succeed.
void TestServerSettings::submitWhileDisconnectedKeepsTheDialog()
{
    Sent sent;
    sent.connected = false;
    auto *dialog = new QuietServerSettings(nullptr, sent.sender());
    QPointer<ServerSettings> guard(dialog);
    QVERIFY(loadData(*dialog, data("100", "1", "54210", "1")));
    dialog->show();
    dialog->findChild<QGroupBox *>("groupBoxAllowRemote")->setChecked(false);
    dialog->findChild<QPushButton *>("pushButtonSubmit")->click();
    QCOMPARE(dialog->warnings.size(), 1);
    QVERIFY(dialog->warnings.first().contains("not sent"));
    QVERIFY(dialog->isVisible());
    // The sender reads connected at call time, so flipping it after the dialog was built still
    // takes effect.
    sent.connected = true;
    dialog->findChild<QPushButton *>("pushButtonSubmit")->click();
    QCOMPARE(sent.requests.size(), 1);
    QTRY_VERIFY(guard.isNull());
}

// Cancel must discard the edited port and delete the dialog without sending anything.
void TestServerSettings::cancelDeletesTheDialog()
{
    Sent sent;
    auto *dialog = new QuietServerSettings(nullptr, sent.sender());
    QPointer<ServerSettings> guard(dialog);
    QVERIFY(loadData(*dialog, data("100", "1", "54210", "1")));
    dialog->show();
    dialog->findChild<QSpinBox *>("spinBoxPort")->setValue(6000);
    dialog->findChild<QPushButton *>("pushButtonCancel")->click();
    QTRY_VERIFY(guard.isNull());
    QVERIFY(sent.requests.isEmpty());
}

// The clear-log button asks on each click. A declined answer leaves it unchecked and keeps
// clearLogFile false in change(), and an accepted one checks it.
void TestServerSettings::clearLogAsksForConfirmation()
{
    QuietServerSettings dialog(nullptr, {});
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    QVERIFY(loadData(dialog, data("100", "1", "54210", "1")));
    auto *button = dialog.findChild<QPushButton *>("pushButtonClearLogFile");
    dialog.answer = false;
    button->click();
    QVERIFY(!button->isChecked());
    QVERIFY(!dialog.change().clearLogFile);
    dialog.answer = true;
    button->click();
    QVERIFY(button->isChecked());
    // Two questions prove the answer is asked on each click, not remembered from the first one.
    QCOMPARE(dialog.questions.size(), 2);
}

// All descendants are visited, but only buttons, spin boxes and line edits must carry an
// accessible name and a tool tip.
void TestServerSettings::everyControlHasANameAndTip()
{
    QuietServerSettings dialog(nullptr, {});
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    for (QWidget *widget : dialog.findChildren<QWidget *>()) {
        if (!qobject_cast<QAbstractButton *>(widget) && !qobject_cast<QAbstractSpinBox *>(widget) &&
            !qobject_cast<QLineEdit *>(widget))
            continue;
        // A spin box's internal line edit is skipped because the spin box itself carries the name
        // and tip.
        if (widget->parent() && qobject_cast<QAbstractSpinBox *>(widget->parent()))
            continue; // the spin box's own line edit
        // The accessible-name failure names the widget class and the tool-tip failure names the
        // object name, so either failure points at a control.
        QVERIFY2(!widget->accessibleName().isEmpty(), widget->metaObject()->className());
        QVERIFY2(!widget->toolTip().isEmpty(), qPrintable(widget->objectName()));
    }
}

// The password field starts empty with a placeholder and masked input. The show button switches
// between Normal and Password echo, and the typed text survives both toggles.
void TestServerSettings::passwordIsMaskedWithAShowToggle()
{
    QuietServerSettings dialog(nullptr, {});
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    QVERIFY(loadData(dialog, data("100", "1", "54210", "1")));
    auto *password = dialog.findChild<QLineEdit *>("lineEditPassword");
    auto *show = dialog.findChild<QToolButton *>("toolButtonShowPassword");
    // Ready for a new password; what is set stays unknown to the client.
    QVERIFY(password->isEnabled());
    QVERIFY(password->text().isEmpty());
    QVERIFY(!password->placeholderText().isEmpty());
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    // keyClicks sends real key events, so the dialog's text-change handling runs as it does for a
    // user.
    QTest::keyClicks(password, "s3cret");
    show->click();
    QCOMPARE(password->echoMode(), QLineEdit::Normal);
    show->click();
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    // change() hashes the typed text with PasswordDigest, showing that the show toggle did not
    // alter what is sent.
    QCOMPARE(dialog.change().accessHash, std::optional<QString>(PasswordDigest::of("s3cret")));
}

// Turning remote access on with no password reveals the warning label, and the layout must grow to
// fit it without overlap.
void TestServerSettings::warningMakesRoomForItself()
{
    QuietServerSettings dialog(nullptr, {});
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    QVERIFY(loadData(dialog, data("100", "0", "54210", "0")));
    dialog.show();
    // Geometry only means something once the window is exposed, so the checks wait for that.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *warning = dialog.findChild<QLabel *>("labelNoPassword");
    QVERIFY(warning->isHidden());
    auto *remote = dialog.findChild<QGroupBox *>("groupBoxAllowRemote");
    remote->setChecked(true);
    QVERIFY(warning->isVisible());
    // Loopback TCP is refused too, so the warning may not speak only of other computers.
    QVERIFY(warning->text().contains("every TCP/IP client"));
    // Pending layout events run here so the newly shown label has its final geometry before it is
    // measured.
    QCoreApplication::processEvents();

    // Nothing overlaps: the warning gets its full height inside its group, and the groups and
    // buttons below move down instead of being painted over.
    const auto inDialog = [&dialog](const QWidget *widget) {
        // Rectangles are mapped into dialog coordinates so widgets in different groups can be
        // compared.
        return QRect(widget->mapTo(&dialog, QPoint(0, 0)), widget->size());
    };
    // The label wraps, so it must be at least as tall as heightForWidth needs at its current
    // width.
    QVERIFY(warning->height() >= warning->heightForWidth(warning->width()));
    QVERIFY(inDialog(remote).contains(inDialog(warning)));
    QList<QWidget *> stacked{remote};
    for (const char *name : {"spinBoxBandwidth", "pushButtonClearLogFile", "pushButtonSubmit"})
        stacked << dialog.findChild<QWidget *>(name);
    // Each widget in the stack must start strictly below the previous one's bottom edge.
    for (int i = 1; i < stacked.size(); ++i)
        QVERIFY2(inDialog(stacked.at(i - 1)).bottom() < inDialog(stacked.at(i)).top(),
                 qPrintable(stacked.at(i)->objectName()));
    // The submit button must also lie fully inside the dialog, not below its visible area.
    QVERIFY(dialog.rect().contains(inDialog(stacked.last())));
}

// History limits stay disabled, with a note saying so, when the loaded Data has no history
// elements. A second load on the same dialog that includes them enables the boxes with the loaded
// values and removes that wording.
void TestServerSettings::historyLimitsOnlyWhereTheServiceKeepsThem()
{
    QuietServerSettings dialog(nullptr, {});
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    const char *const boxes[] = {"spinBoxHistoryUses", "spinBoxHistoryDays", "spinBoxHistoryMegabytes"};
    QVERIFY(loadData(dialog, data("100", "1", "54210", "1")));
    for (const char *box : boxes)
        QVERIFY(!dialog.findChild<QSpinBox *>(box)->isEnabled());
    QVERIFY(dialog.findChild<QLabel *>("labelHistoryNote")->text().contains("keeps no run history"));

    // This Data carries only a port and the three history limits, and load still succeeds.
    QVERIFY(loadData(dialog, "<Data><PortTCP>54210</PortTCP><HistoryUsesPerJob>30</HistoryUsesPerJob>"
                             "<HistoryDays>7</HistoryDays><HistoryMegabytes>64</HistoryMegabytes></Data>"));
    QList<int> shown;
    for (const char *box : boxes) {
        QVERIFY(dialog.findChild<QSpinBox *>(box)->isEnabled());
        shown << dialog.findChild<QSpinBox *>(box)->value();
    }
    QCOMPARE(shown, (QList<int>{30, 7, 64}));
    QVERIFY(!dialog.findChild<QLabel *>("labelHistoryNote")->text().contains("keeps no run history"));
}

// QTEST_MAIN supplies the application object and main; the moc include is needed because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestServerSettings)
#include "TestServerSettings.moc"
