/*
 * Exercises the run history tab and its output viewer with no service at all. Each tab test makes
 * a HistoryTab, sets it connected, gives it a job and shows it, then catches every HistoryQuery it
 * sends through historyWanted with a QSignalSpy and feeds answers back through showAnswer or
 * showUnavailable, as the service would. The helpers below build UseRecord and Answer values with
 * fixed, predictable fields, so the expected table text can be written out in full. UseText is
 * checked on its own for the words of each ending, and OutputViewer for the text, colours and
 * search it shows for one use.
 */
#include "runhistory/HistoryTab.h"
#include "runhistory/OutputViewer.h"
#include "runhistory/UseTableModel.h"
#include "runhistory/UseText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBrush>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {

// Builds one use of the job Backup whose times come from its id. Use 3 starts at 1700000000000 + 3
// * 60000 = 1700000180000 ms and ends 1500 ms later, so a larger id is always a later start and
// every use lasts the same.
UseRecord use(qint64 id, bool success, std::optional<int> exitCode, const QString &reason = QString(),
              std::optional<int> signal = std::nullopt)
{
    UseRecord record;
    record.id = id;
    record.job = QStringLiteral("Backup");
    record.task = 0;
    record.triggerKind = QStringLiteral("Countdown");
    record.triggerIndex = 0;
    record.startMs = 1700000000000 + id * 60000;
    record.endMs = record.startMs + 1500;
    record.exitCode = exitCode;
    record.signal = signal;
    record.success = success;
    record.reason = reason;
    // The id in the first line lets a test tell the rows apart by their output column alone.
    record.firstLine = QStringLiteral("line of use %1").arg(id);
    return record;
}

// Wraps uses in an answer with known set to true; the stale-answer test passes another job name
// here to pair it with a question about that job.
HistoryMessages::Answer answerWith(const QList<UseRecord> &uses, const QString &job = QStringLiteral("Backup"))
{
    HistoryMessages::Answer answer;
    answer.job = job;
    answer.known = true;
    answer.uses = uses;
    return answer;
}

// Builds a list question by hand, for questions the tab itself never asked, such as one about
// another job.
HistoryQuery listOf(const QString &job, bool failedOnly = false)
{
    HistoryQuery query;
    query.job = job;
    query.failedOnly = failedOnly;
    return query;
}

// Reads a cell's display text from the tab's model, so the checks see what the table shows without
// reading widgets.
QString cell(const HistoryTab &tab, int row, int column)
{
    return tab.model()->index(row, column).data().toString();
}

// Counts the presses of Enter and Escape that reach it: the job editor takes Enter to
// submit, and the window's Escape closes the editor.
class KeyCounter : public QWidget
{
public:
    // Return, Enter and Escape are counted together; the search test expects 0 throughout, which
    // holds only if the viewer keeps each of those keys to itself.
    int presses = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // The bool adds 1 for a counted key and 0 for any other.
        presses += event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape;
    }
};

} // namespace

// The History tab on its own: what it asks for and when, what it shows of the answers and
// which answers it lets go, and the output viewer's text and search.
class TestHistoryTab : public QObject
{
    Q_OBJECT

private slots:
    void usesShowNewestFirstWithFailuresMarked();
    void endingsInWords_data();
    void endingsInWords();
    void failuresOnlyAsksAgainAndStaleAnswersAreLetGo();
    void sentenceInsteadOfATable_data();
    void sentenceInsteadOfATable();
    void asksWhenShownAndWhenAUseEnded();
    void outputShowsHeadGapAndTailAsText();
    void searchFindsBothWaysAndKeepsEnterToItself();
    void everyControlHasANameAndATip();
};

// A connected tab with a job asks once when shown, for the job's whole list: use 0 and not
// failures only.
void TestHistoryTab::usesShowNewestFirstWithFailuresMarked()
{
    HistoryTab tab;
    QSignalSpy wanted(&tab, &HistoryTab::historyWanted);
    tab.setConnected(true);
    tab.setJob(QStringLiteral("Backup"));
    tab.show();
    QCOMPARE(wanted.size(), 1);
    const auto asked = wanted.takeFirst().at(0).value<HistoryQuery>();
    QCOMPARE(asked.job, QStringLiteral("Backup"));
    QCOMPARE(asked.use, qint64(0));
    QVERIFY(!asked.failedOnly);

    // Use 6 has no end time, so it counts as still running; its code and reason cells stay empty.
    UseRecord running = use(6, false, std::nullopt);
    running.endMs.reset();
    // Out of order, as no service sends them: the table puts the newest first anyway.
    tab.showAnswer(asked, answerWith({use(3, false, 3), use(5, true, 0), running,
                                      use(4, false, std::nullopt, QStringLiteral("time limit"), 15)}));
    // Any non-empty answer puts the tab in the Uses state, with the table in place of a sentence.
    QCOMPARE(tab.state(), HistoryTab::State::Uses);
    QStringList rows;
    for (int row = 0; row < tab.model()->rowCount(); ++row) {
        // Failed rows carry a dark red foreground and other rows carry no colour role at all,
        // which the row text records as "plain".
        const QVariant colour = tab.model()->index(row, UseTableModel::ColumnOutput).data(Qt::ForegroundRole);
        rows << QStringList{cell(tab, row, UseTableModel::ColumnResult), cell(tab, row, UseTableModel::ColumnCode),
                            cell(tab, row, UseTableModel::ColumnReason), cell(tab, row, UseTableModel::ColumnOutput),
                            colour.isValid() ? colour.value<QBrush>().color().name() : QStringLiteral("plain")}
                    .join(QLatin1Char('|'));
    }
    // Sorted by id, newest first: 6 running, 5 exit 0, 4 ended by signal 15 with the reason "time
    // limit" shown beside it, and 3 exit 3. Only the two failures are red.
    QCOMPARE(rows, (QStringList{"running|||line of use 6|plain", "succeeded|0||line of use 5|plain",
                                "failed|signal 15 (TERM)|time limit|line of use 4|#8b0000",
                                "failed|3||line of use 3|#8b0000"}));
    // The trigger index 0 is shown one-based, as "#1" after the trigger kind.
    QCOMPARE(cell(tab, 1, UseTableModel::ColumnCause), QStringLiteral("Countdown #1"));
    // The duration is compared with UseText's own words in the system locale, so the check does
    // not depend on the machine's language.
    QCOMPARE(cell(tab, 1, UseTableModel::ColumnDuration), UseText::duration(use(5, true, 0), QLocale::system()));

    // The newest is chosen, and what it wrote asked for.
    QCOMPARE(tab.table()->currentIndex().row(), 0);
    // The question for the chosen use's output comes only after the event loop runs, so the check
    // waits for it rather than counting at once.
    QTRY_COMPARE(wanted.size(), 1);
    QCOMPARE(wanted.first().at(0).value<HistoryQuery>().use, qint64(6));
}

// The whole table of endings, from a clean exit to an interrupted run, with the result, code and
// reason words UseText gives for each.
void TestHistoryTab::endingsInWords_data()
{
    QTest::addColumn<bool>("success");
    // The test maps -1 to no exit code and 0 to no signal when it builds the record.
    QTest::addColumn<int>("exitCode"); // -1: none
    QTest::addColumn<int>("signal");   // 0: none
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("reasonShown");

    QTest::newRow("exit 0") << true << 0 << 0 << ""
                            << "succeeded"
                            << "0"
                            << "";
    QTest::newRow("exit 3") << false << 3 << 0 << ""
                            << "failed"
                            << "3"
                            << "";
    QTest::newRow("killed") << false << -1 << 9 << ""
                            << "failed"
                            << "signal 9 (KILL)"
                            << "";
    // A signal with no known name is shown by its number alone, with no name in brackets.
    QTest::newRow("unnamed signal") << false << -1 << 40 << ""
                                    << "failed"
                                    << "signal 40"
                                    << "";
    QTest::newRow("time limit") << false << -1 << 15 << "time limit"
                                << "failed"
                                << "signal 15 (TERM)"
                                << "time limit";
    // With neither an exit code nor a signal, the code column shows an en dash.
    QTest::newRow("crash of the service") << false << -1 << 0 << "interrupted by a crash"
                                          << "interrupted"
                                          << "\u2013"
                                          << "interrupted by a crash";
    // These reasons make the result "interrupted" whatever the signal was, while "time limit"
    // above is still "failed".
    QTest::newRow("service stopped") << false << -1 << 15 << "service stopped"
                                     << "interrupted"
                                     << "signal 15 (TERM)"
                                     << "service stopped";
    QTest::newRow("stopped by a user") << false << -1 << 9 << "stopped"
                                       << "interrupted"
                                       << "signal 9 (KILL)"
                                       << "stopped";
    // Control characters in a reason are replaced by visible symbols: the escape byte 0x1b comes
    // back as U+241B, so the reason is shown as plain characters.
    QTest::newRow("not found") << false << -1 << 0 << "could not start: No such file\x1b[2J"
                               << "failed"
                               << "\u2013"
                               << "could not start: No such file\u241b[2J";
}

void TestHistoryTab::endingsInWords()
{
    QFETCH(bool, success);
    QFETCH(int, exitCode);
    QFETCH(int, signal);
    QFETCH(QString, reason);
    QFETCH(QString, result);
    QFETCH(QString, code);
    QFETCH(QString, reasonShown);
    const UseRecord record = use(1, success, exitCode >= 0 ? std::optional<int>(exitCode) : std::nullopt, reason,
                                 signal > 0 ? std::optional<int>(signal) : std::nullopt);
    QCOMPARE(UseText::result(UseText::outcome(record)), result);
    QCOMPARE(UseText::code(record), code);
    QCOMPARE(UseText::reason(record.reason), reasonShown);
    // Every row has success false except exit 0, so an interrupted use also counts as a failure.
    QCOMPARE(UseText::isFailure(UseText::outcome(record)), !success);
}

// Turning on failures only asks again at once; answers to the earlier list question, or about
// another job, must not reach the table.
void TestHistoryTab::failuresOnlyAsksAgainAndStaleAnswersAreLetGo()
{
    HistoryTab tab;
    QSignalSpy wanted(&tab, &HistoryTab::historyWanted);
    tab.setConnected(true);
    tab.setJob(QStringLiteral("Backup"));
    tab.show();
    const HistoryQuery all = wanted.takeFirst().at(0).value<HistoryQuery>();

    tab.findChild<QCheckBox *>(QStringLiteral("checkBoxFailuresOnly"))->click();
    QCOMPARE(wanted.size(), 1);
    const HistoryQuery failed = wanted.takeFirst().at(0).value<HistoryQuery>();
    QVERIFY(failed.failedOnly);
    QCOMPARE(failed.job, QStringLiteral("Backup"));

    // The answer to the question before, and one about another job, come late: let go.
    tab.showAnswer(all, answerWith({use(2, true, 0), use(1, false, 1)}));
    tab.showAnswer(listOf(QStringLiteral("Other"), true), answerWith({use(7, false, 1)}, QStringLiteral("Other")));
    // Neither late answer filled a row.
    QCOMPARE(tab.model()->rowCount(), 0);
    // Only the answer to the current question, failures of Backup, fills the table.
    tab.showAnswer(failed, answerWith({use(1, false, 1)}));
    QCOMPARE(tab.model()->rowCount(), 1);

    // What a use wrote is shown only while that use is chosen.
    QTRY_COMPARE(wanted.size(), 1);
    const HistoryQuery output = wanted.takeFirst().at(0).value<HistoryQuery>();
    QCOMPARE(output.use, qint64(1));
    HistoryQuery otherUse = output;
    otherUse.use = 2;
    UseRecord wrote = use(2, true, 0);
    // The three values are the head, the tail and the count of bytes left out between them, as the
    // output test below shows.
    wrote.output = UseRecord::Output{QByteArray("not this one\n"), QByteArray(), 0};
    // An answer about use 2 is dropped, because use 1 is the chosen use.
    tab.showAnswer(otherUse, answerWith({wrote}));
    QVERIFY(!tab.viewer()->textView()->toPlainText().contains(QStringLiteral("not this one")));
    wrote = use(1, false, 1);
    wrote.error = UseRecord::Output{QByteArray("disk full\n"), QByteArray(), 0};
    // The chosen use's error stream reaches the viewer.
    tab.showAnswer(output, answerWith({wrote}));
    QVERIFY(tab.viewer()->textView()->toPlainText().contains(QStringLiteral("disk full")));

    // The same list again keeps the chosen use and asks nothing more of it.
    tab.findChild<QPushButton *>(QStringLiteral("pushButtonRefreshHistory"))->click();
    QCOMPARE(wanted.size(), 1);
    // The list comes back unchanged, with use 1 still in it.
    tab.showAnswer(wanted.takeFirst().at(0).value<HistoryQuery>(), answerWith({use(1, false, 1)}));
    // A fixed wait gives the tab time to send a question it should not send; after it none has
    // come, and the output already shown stays.
    QTest::qWait(300);
    QCOMPARE(wanted.size(), 0);
    QVERIFY(tab.viewer()->textView()->toPlainText().contains(QStringLiteral("disk full")));
}

// Each row reaches one of the states in which the tab shows a note instead of the table.
void TestHistoryTab::sentenceInsteadOfATable_data()
{
    QTest::addColumn<QString>("job");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<int>("how"); // 0 nothing more, 1 no history, 2 unreadable, 3 an empty list
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("words");

    // An empty job name stands for a job never saved, and the tab asks nothing about it.
    QTest::newRow("never saved") << "" << true << 0 << int(HistoryTab::State::NotSaved) << "not been saved";
    QTest::newRow("not connected") << "Backup" << false << 0 << int(HistoryTab::State::NotConnected) << "Not connected";
    QTest::newRow("service without history")
        << "Backup" << true << 1 << int(HistoryTab::State::NoHistory) << "keeps no run history";
    QTest::newRow("unreadable answer") << "Backup" << true << 2 << int(HistoryTab::State::Unreadable)
                                       << "cannot be read";
    QTest::newRow("no use yet") << "Backup" << true << 3 << int(HistoryTab::State::NoUses) << "No use";
}

void TestHistoryTab::sentenceInsteadOfATable()
{
    QFETCH(QString, job);
    QFETCH(bool, connected);
    QFETCH(int, how);
    QFETCH(int, state);
    QFETCH(QString, words);

    HistoryTab tab;
    QSignalSpy wanted(&tab, &HistoryTab::historyWanted);
    tab.setConnected(connected);
    tab.setJob(job);
    tab.show();
    // The tab asks only when it is connected and the job has a name.
    QCOMPARE(wanted.size(), job.isEmpty() || !connected ? 0 : 1);
    // showUnavailable(false) gives NoHistory and showUnavailable(true) gives Unreadable.
    if (how == 1 || how == 2)
        tab.showUnavailable(how == 2);
    else if (how == 3)
        tab.showAnswer(wanted.first().at(0).value<HistoryQuery>(), answerWith({}));
    QCOMPARE(int(tab.state()), state);
    const auto *note = tab.findChild<QLabel *>(QStringLiteral("labelHistoryNote"));
    QVERIFY(note->isVisible());
    QVERIFY2(note->text().contains(words), qPrintable(note->text()));
    // The note and the table take turns: in each of these states the note is visible and the table
    // hidden.
    QVERIFY(!tab.table()->isVisible());
}

// The tab asks for a list when it becomes visible, when the job changes and when a newer use ends,
// never while hidden or for the same use twice.
void TestHistoryTab::asksWhenShownAndWhenAUseEnded()
{
    HistoryTab tab;
    QSignalSpy wanted(&tab, &HistoryTab::historyWanted);
    tab.setConnected(true);
    tab.setJob(QStringLiteral("Backup"));
    tab.setLastUse(7);
    tab.setLastUse(8);
    // Use numbers given while hidden only record the latest; nothing is asked.
    QCOMPARE(wanted.size(), 0); // hidden
    tab.show();
    // Showing the tab asks once, even though two last-use numbers came before.
    QCOMPARE(wanted.size(), 1);
    // The job list comes four times a second; only a new use asks again.
    for (int refresh = 0; refresh < 8; ++refresh)
        tab.setLastUse(8);
    QCOMPARE(wanted.size(), 1);
    // A higher use number is a new use, so the list is asked for again.
    tab.setLastUse(9);
    QCOMPARE(wanted.size(), 2);
    tab.hide();
    tab.setLastUse(10);
    // While hidden, the new use 10 is noted without asking.
    QCOMPARE(wanted.size(), 2);
    // Another job starts from what the list says of it.
    tab.show();
    // Showing the tab again asks at once, catching up on what it missed.
    QCOMPARE(wanted.size(), 3);
    tab.setJob(QStringLiteral("Other"));
    // A new job is asked for at once.
    QCOMPARE(wanted.size(), 4);
    QCOMPARE(wanted.last().at(0).value<HistoryQuery>().job, QStringLiteral("Other"));
    tab.setLastUse(10);
    // The first number given after the switch is taken as the new job's starting point, so no
    // second question follows.
    QCOMPARE(wanted.size(), 4);
}

// Shows one use's output with a gap between head and tail, markup, an escape byte, CRLF line ends
// and a character split in two, and checks the exact text and colours.
void TestHistoryTab::outputShowsHeadGapAndTailAsText()
{
    OutputViewer viewer;
    UseRecord record = use(1, false, 2);
    // Standard output has a head, a tail with markup, an escape byte and CRLF endings, and 123456
    // bytes left out between them.
    record.output =
        UseRecord::Output{QByteArray("first line\n"), QByteArray("<b>bold</b>\x1b[31mred\r\ndone\r\n"), 123456};
    // A character cut where head and tail meet, when nothing was left out between them.
    const QByteArray umlaut("\xc3\xa4");
    // The head ends with the first byte of a two-byte UTF-8 character and the tail starts with its
    // second byte; with nothing left out, the two join into one character. The byte 0x01 becomes
    // U+2401.
    record.error = UseRecord::Output{QByteArray("oops ") + umlaut.left(1), umlaut.mid(1) + "\x01\n", 0};
    viewer.showUse(record);
    const QString text = viewer.textView()->toPlainText();
    // Each stream has a heading. The left-out sentence sits between head and tail, CRLF becomes a
    // plain line end, the escape byte shows as U+241B, and the text ends without a final newline.
    const QString expected = QStringLiteral("\u2500\u2500 Standard output \u2500\u2500\nfirst line\n") +
                             UseText::leftOut(123456, QLocale::system()) +
                             QStringLiteral("\n<b>bold</b>\u241b[31mred\ndone\n"
                                            "\u2500\u2500 Standard error \u2500\u2500\noops \u00e4\u2401");
    QCOMPARE(text, expected);
    // In the C locale the count is written as plain digits, with no group separators.
    QVERIFY(UseText::leftOut(123456, QLocale::c()).contains(QStringLiteral("123456 bytes left out")));
    // Standard error looks unlike standard output, and the markup stayed text.
    const QTextBlock out = viewer.textView()->document()->findBlockByNumber(1);
    const QTextBlock err = viewer.textView()->document()->lastBlock();
    QCOMPARE(out.text(), QStringLiteral("first line"));
    QVERIFY(out.begin().fragment().charFormat().foreground().color() !=
            err.begin().fragment().charFormat().foreground().color());
    // The markup was shown as literal characters, never taken as formatting.
    QVERIFY(!viewer.textView()->document()->toHtml().contains(QStringLiteral("<b>bold")));
    QVERIFY(viewer.textView()->isReadOnly());

    record.output.reset();
    record.error.reset();
    viewer.showUse(record);
    // With neither stream present, the viewer shows one sentence instead of headings.
    QCOMPARE(viewer.textView()->toPlainText(), QStringLiteral("The use wrote nothing."));
}

void TestHistoryTab::searchFindsBothWaysAndKeepsEnterToItself()
{
    KeyCounter page;
    // The viewer sits inside the counting page, so any Return, Enter or Escape it does not take
    // would reach the page and be counted.
    auto *viewer = new OutputViewer(&page);
    (new QVBoxLayout(&page))->addWidget(viewer);
    UseRecord record = use(1, true, 0);
    record.output = UseRecord::Output{QByteArray("alpha\nbeta\nalpha again\n"), QByteArray(), 0};
    viewer->showUse(record);
    page.show();
    QVERIFY(QTest::qWaitForWindowActive(&page));
    // Gives "block:selected text" for the current match; block 0 is the heading, so the output
    // lines start at block 1.
    const auto found = [viewer] {
        const QTextCursor cursor = viewer->textView()->textCursor();
        return QStringLiteral("%1:%2").arg(cursor.blockNumber()).arg(cursor.selectedText());
    };

    // Ctrl+F from anywhere in the window goes to the field.
    viewer->textView()->setFocus();
    QTest::keyClick(viewer->textView(), Qt::Key_F, Qt::ControlModifier);
    QTRY_COMPARE(QApplication::focusWidget(), viewer->searchField());
    // Typed in capitals, yet it matches the lower-case "alpha", so the search ignores case.
    QTest::keyClicks(viewer->searchField(), QStringLiteral("ALPHA"));
    QTest::keyClick(viewer->searchField(), Qt::Key_Return);
    QCOMPARE(found(), QStringLiteral("1:alpha"));
    QTest::keyClick(viewer->searchField(), Qt::Key_Enter);
    // Keypad Enter finds the next match too, here "alpha again" in block 3.
    QCOMPARE(found(), QStringLiteral("3:alpha"));
    // Past the last, round to the first; backwards round to the last.
    QTest::keyClick(viewer->searchField(), Qt::Key_Return);
    QCOMPARE(found(), QStringLiteral("1:alpha"));
    viewer->findChild<QAbstractButton *>(QStringLiteral("toolButtonFindPrevious"))->click();
    QCOMPARE(found(), QStringLiteral("3:alpha"));
    QCOMPARE(page.presses, 0);

    viewer->searchField()->setText(QStringLiteral("gamma"));
    // With no match, find returns false, shows the not-found label and leaves the last match
    // selected.
    QVERIFY(!viewer->find(false));
    QVERIFY(viewer->findChild<QLabel *>(QStringLiteral("labelNotFound"))->isVisible());
    QCOMPARE(found(), QStringLiteral("3:alpha"));
    // Escape empties the field before it may reach the page, where it would close the editor.
    QTest::keyClick(viewer->searchField(), Qt::Key_Escape);
    QCOMPARE(viewer->searchField()->text(), QString());
    QCOMPARE(page.presses, 0);
}

// Each named button, line edit, item view or plain text editor in the tab must have an accessible
// name and a tool tip.
void TestHistoryTab::everyControlHasANameAndATip()
{
    HistoryTab tab;
    for (QWidget *widget : tab.findChildren<QWidget *>()) {
        const bool control = qobject_cast<QAbstractButton *>(widget) || qobject_cast<QLineEdit *>(widget) ||
                             qobject_cast<QAbstractItemView *>(widget) || qobject_cast<QPlainTextEdit *>(widget);
        // Qt's own parts of a control (a header, a clear button) are named by the control.
        if (!control || widget->objectName().isEmpty() || widget->objectName().startsWith(QLatin1String("qt_")))
            continue;
        QVERIFY2(!widget->accessibleName().isEmpty(), qPrintable(widget->objectName()));
        QVERIFY2(!widget->toolTip().isEmpty(), qPrintable(widget->objectName()));
    }
}

// A full application, since these tests show widgets, take focus and send keys.
QTEST_MAIN(TestHistoryTab)
#include "TestHistoryTab.moc"
