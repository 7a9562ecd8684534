/*
 * Checks the job editor's History tab against scripted service answers. Each test opens a window,
 * fakes a connection and a job list, then feeds XML responses through the session's response
 * handler. It then reads back which requests the window sent. The helpers build the answers:
 * jobList varies only LastUse, and historyAnswer lists failed uses before succeeded ones. sent()
 * condenses the record and empties it, so each check sees only what the step before it caused.
 */
#include "WindowFixture.h"

#include "dialogs/ServerSettings.h"
#include "mainwindow/JobEditorPage.h"
#include "protocol/HistoryMessages.h"
#include "runhistory/HistoryTab.h"
#include "runhistory/UseTableModel.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>

namespace {

// A settings answer that carries the three history fields, so the window takes the service as
// keeping a history.
const char *const kSettingsWithHistory =
    "<Response Type='Settings'><Data><Bandwidth>1000</Bandwidth><AllowRemoteAccess>0</AllowRemoteAccess>"
    "<PortTCP>54210</PortTCP><PasswordSet>0</PasswordSet><HistoryUsesPerJob>100</HistoryUsesPerJob>"
    "<HistoryDays>90</HistoryDays><HistoryMegabytes>200</HistoryMegabytes></Data></Response>";
// The same answer without any history field; the tab reacts to it with the NoHistory state.
const char *const kSettingsOfAnOlderService =
    "<Response Type='Settings'><Data><Bandwidth>1000</Bandwidth><AllowRemoteAccess>0</AllowRemoteAccess>"
    "<PortTCP>54210</PortTCP><PasswordSet>0</PasswordSet></Data></Response>";

// Only LastUse changes between calls: the tests send 7 twice to ask nothing, then 8 to stand for a
// use that ended.
QString jobList(qint64 lastUse)
{
    return QStringLiteral("<Response Type='Refresh'><JobList><Job Name='Nightly'/>"
                          "<Job Name='Backup' Recent='1101' LastUse='%1'/></JobList></Response>")
        .arg(lastUse);
}

QString historyAnswer(const QList<qint64> &failed, const QList<qint64> &succeeded)
{
    // The answer is built for the job "Backup", the one openBackup opens.
    HistoryMessages::Answer answer;
    answer.job = QStringLiteral("Backup");
    answer.known = true;
    // Failed uses go in first, then succeeded ones, so historyAnswer({5}, {6, 4}) appends ids 5,
    // 6, 4. Each gets a distinct start (base plus id), an end 10 ms later, and exit code 3 when
    // failed.
    for (const bool success : {false, true}) {
        for (const qint64 id : success ? succeeded : failed) {
            UseRecord use;
            use.id = id;
            use.startMs = 1700000000000 + id;
            use.endMs = use.startMs + 10;
            use.exitCode = success ? 0 : 3;
            use.success = success;
            answer.uses.append(use);
        }
    }
    return HistoryMessages::answer(answer);
}

} // namespace

// The History tab inside the window: its questions reach the service through the session,
// the answers come back to it, and a job's history opens on request.
class TestJobHistory : public QObject, protected WindowFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(prepareWindows()); }
    void init();
    void cleanup() { closeWindow(); }

    void historyIsAskedOfTheServiceAndShown();
    void olderServiceGetsASentenceAndNoQuestions();
    void quietSettingsQuestionOpensNoDialog();
    void showJobHistoryOpensTheJobOnItsHistory();

private:
    // Hands a response to the session as if it came from the service.
    void answer(const QString &response) { m_window->session()->onHandleResponse(response); }
    // The requests sent since the last call, by their Type and, for History, what they ask.
    QStringList sent();
    void openBackup();
    HistoryTab *tab() const { return m_window->jobEditor()->historyTab(); }
};

void TestJobHistory::init()
{
    openWindow();
    emit m_window->session()->client()->connectionChanged(true);
    // Sets LastUse to 7, the value the first test repeats to show that an unchanged list asks
    // nothing.
    answer(jobList(7));
    // Drops whatever the connection and first list caused, so each test starts from an empty
    // record.
    m_requests->clear();
}

QStringList TestJobHistory::sent()
{
    QStringList types;
    for (const QList<QVariant> &request : std::as_const(*m_requests)) {
        const QString text = request.at(0).toString();
        // The Type is the text between the first pair of single quotes, e.g. "<Request Type='Edit'
        // ...>" gives "Edit".
        const QString type = text.section(QLatin1Char('\''), 1, 1);
        if (type == QLatin1String("History")) {
            // A History request becomes "History use" if it contains Use=, else "History list",
            // plus " failed" when it asks FailedOnly.
            types << QStringLiteral("History ") + QLatin1String(text.contains(QLatin1String("Use=")) ? "use" : "list") +
                         QLatin1String(text.contains(QLatin1String("FailedOnly")) ? " failed" : "");
        } else if (type != QLatin1String("Refresh")) {
            types << type;
        }
    }
    // Emptying the record makes the next call report only newer requests.
    m_requests->clear();
    return types;
}

void TestJobHistory::openBackup()
{
    // Task='-1' answers an Edit for the job itself; once it is answered, the editor must be in
    // Editing mode.
    answer(QStringLiteral("<Response Type='Edit' Task='-1'><Job Name='Backup'><Main/><TriggerList/><TaskList/>"
                          "</Job></Response>"));
    QCOMPARE(m_window->jobEditor()->editMode(), int(JobEditorPage::Editing));
}

void TestJobHistory::historyIsAskedOfTheServiceAndShown()
{
    openBackup();
    m_window->show();
    // Opening the job alone asks nothing about history.
    QCOMPARE(sent(), QStringList());
    m_window->jobEditor()->showHistory();
    // Whether the service keeps a history is asked once, with the first question.
    QCOMPARE(sent(), (QStringList{"Settings", "History list"}));
    answer(QLatin1String(kSettingsWithHistory));
    // This answer goes to the window's own question, so no settings dialog may open.
    QVERIFY(!m_window->findChild<ServerSettings *>());
    answer(historyAnswer({5}, {6, 4}));
    QCOMPARE(tab()->state(), HistoryTab::State::Uses);
    QCOMPARE(tab()->model()->rowCount(), 3);
    QCOMPARE(tab()->model()->index(1, UseTableModel::ColumnResult).data().toString(), QStringLiteral("failed"));
    // The follow-up question is sent after the answer is handled, so the check waits until
    // something is recorded.
    QTRY_VERIFY(!m_requests->isEmpty());
    QCOMPARE(sent(), QStringList{"History use"});

    // The job list four times a second asks nothing; a use that ended does.
    answer(jobList(7));
    answer(jobList(7));
    QCOMPARE(sent(), QStringList());
    // LastUse went from 7 to 8, which must ask for the list again.
    answer(jobList(8));
    QCOMPARE(sent(), QStringList{"History list"});
    // Ticking "failures only" asks the list again with FailedOnly.
    tab()->findChild<QCheckBox *>(QStringLiteral("checkBoxFailuresOnly"))->click();
    QCOMPARE(sent(), QStringList{"History list failed"});
}

void TestJobHistory::olderServiceGetsASentenceAndNoQuestions()
{
    openBackup();
    m_window->show();
    m_window->jobEditor()->showHistory();
    QCOMPARE(sent(), (QStringList{"Settings", "History list"}));
    answer(QLatin1String(kSettingsOfAnOlderService));
    QCOMPARE(tab()->state(), HistoryTab::State::NoHistory);
    QVERIFY(tab()->findChild<QLabel *>(QStringLiteral("labelHistoryNote"))->isVisible());
    // With no history at the service, refreshing sends nothing and the state stays NoHistory.
    tab()->findChild<QPushButton *>(QStringLiteral("pushButtonRefreshHistory"))->click();
    QCOMPARE(sent(), QStringList());
    QCOMPARE(tab()->state(), HistoryTab::State::NoHistory);
    // The older service is explained by the note label alone; the window records no box.
    QVERIFY(m_window->boxes.isEmpty());
}

void TestJobHistory::quietSettingsQuestionOpensNoDialog()
{
    openBackup();
    m_window->show();
    m_window->jobEditor()->showHistory();
    // The user asks for the settings while the window's own question is on its way.
    m_widgets->find<QPushButton>("pushButtonServerSettings")->click();
    // The window's own Settings question went first, so it is the one the first answer meets.
    QCOMPARE(sent(), (QStringList{"Settings", "History list", "Settings"}));
    answer(QLatin1String(kSettingsWithHistory));
    QVERIFY(!m_window->findChild<ServerSettings *>());
    // The second answer belongs to the user's click and only it opens the dialog.
    answer(QLatin1String(kSettingsWithHistory));
    QVERIFY(m_window->findChild<ServerSettings *>());
}

void TestJobHistory::showJobHistoryOpensTheJobOnItsHistory()
{
    auto *tabs = m_window->jobEditor()->findChild<QTabWidget *>(QStringLiteral("tabWidgetJob"));
    m_window->showJobHistory(QStringLiteral("Backup"));
    // The job is not open yet, so the window first asks for its document.
    QCOMPARE(sent(), QStringList{"Edit"});
    openBackup();
    QCOMPARE(tabs->currentWidget(), tab());
    // Page 1 of the main stack is the job editor.
    QCOMPARE(m_widgets->find<QStackedWidget>("stackedWidgetMain")->currentIndex(), 1);

    // Open already: straight to the tab, nothing asked.
    tabs->setCurrentIndex(0);
    // Drains the record so the next check starts empty.
    sent();
    m_window->showJobHistory(QStringLiteral("Backup"));
    QCOMPARE(tabs->currentWidget(), tab());
    QCOMPARE(sent().filter(QStringLiteral("Edit")), QStringList());

    // A job the overview does not show yet is opened once it does.
    m_window->jobEditor()->cancel();
    // "Made later" is not in the job list yet, so nothing can be asked for it.
    m_window->showJobHistory(QStringLiteral("Made later"));
    QCOMPARE(sent(), QStringList());
    answer(QStringLiteral("<Response Type='Refresh'><JobList><Job Name='Nightly'/><Job Name='Backup'/>"
                          "<Job Name='Made later'/></JobList></Response>"));
    // Counted raw because sent() would drop Refresh requests. Top='2' is the job's position in the
    // new list: Nightly 0, Backup 1, Made later 2.
    QCOMPARE(m_requests->size(), 1);
    QCOMPARE(m_requests->at(0).at(0).toString(), QStringLiteral("<Request Type='Edit' Top='2' Sub='-1'/>"));
}

QTEST_MAIN(TestJobHistory)
#include "TestJobHistory.moc"
