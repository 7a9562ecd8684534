/*
 * Checks how the job editor's unsaved work survives an abrupt end. A JobDraft is written to a
 * temporary file with owner-only permissions and must read back unchanged, while malformed or
 * oversized files must be refused with an error. DraftRescue must save the JobEditorPage's unsaved
 * job when the process gets SIGTERM or SIGINT through QuitSignals. At the next start it must offer
 * a saved draft through an injected question callback. Each test gets a fresh temporary directory
 * from init, and spies on createRequested and replaceRequested show where a restored draft is
 * submitted.
 */
#include "app/DraftRescue.h"
#include "app/QuitSignals.h"
#include "items/JobData.h"
#include "items/JobDraft.h"
#include "mainwindow/JobEditorPage.h"
#include "protocol/EditResponse.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>

namespace {

// A disabled job run in order, with one countdown trigger and one task; the checks on restored
// drafts rely on its name Backup, the single trigger, the single task and the disabled flag.
const char *const kJob = "<Job Name='Backup'><Main><Enabled>false</Enabled><RunTasksInOrder>true</RunTasksInOrder>"
                         "</Main><TriggerList><Trigger Type='Countdown'><Minutes>5</Minutes></Trigger></TriggerList>"
                         "<TaskList><Task Type='RunProgram'><Path>/bin/true</Path></Task></TaskList></Job>";

// Builds the server's edit answer for kJob with task set to -1 rather than a task index;
// beginEditJob takes it to open an existing job instead of a new one.
EditResponse editAnswer()
{
    EditResponse answer;
    answer.task = -1;
    answer.job = JobDocument::parse(QLatin1String(kJob));
    return answer;
}

// Finds the job name line edit by its object name; typing into it is how these tests give the
// editor unsaved changes.
QLineEdit *nameField(JobEditorPage &editor)
{
    return editor.findChild<QLineEdit *>(QStringLiteral("lineEditJobName"));
}

} // namespace

// The editor's unsaved changes kept in a file when the client ends without asking, and
// offered at the next start; a draft file from elsewhere is refused without harm.
class TestJobDraft : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void draftIsWrittenForItsOwnerOnly();
    void hostileDraftIsRefused_data();
    void hostileDraftIsRefused();
    void signalKeepsTheChanges_data();
    void signalKeepsTheChanges();
    void nothingUnsavedKeepsNothing();
    void nextStartOffersTheDraft_data();
    void nextStartOffersTheDraft();
    void refusedDraftIsRemovedUnasked();
    void draftOfAnEndThatDidNotComeGoesWithTheEditor();

private:
    QString draftPath() const { return m_dir->filePath(QStringLiteral("draft.xml")); }
    // Puts bytes into draft.xml exactly as given, bypassing JobDraft::write; true only when the
    // file opened and every byte was written, so an empty array yields true and leaves an empty
    // file.
    bool writeRaw(const QByteArray &bytes) const;

    // Recreated in init before every test function, so each one writes draft.xml into its own
    // empty directory, which is removed when the QTemporaryDir is destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestJobDraft::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

bool TestJobDraft::writeRaw(const QByteArray &bytes) const
{
    QFile file(draftPath());
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void TestJobDraft::draftIsWrittenForItsOwnerOnly()
{
    JobDraft draft;
    draft.job = *JobDocument::parse(QLatin1String(kJob));
    draft.job.hasOldName = true;
    // The old name holds XML special characters, so the round trip also checks that they are
    // escaped on write and restored on read.
    draft.job.oldName = QStringLiteral("Old <name> & 'quotes'");
    draft.server = QStringLiteral("server.lan:54210");
    draft.saved = QDateTime(QDate(2026, 5, 1), QTime(22, 15, 30));
    // Whatever the umask lets others read, the draft is the owner's.
    const mode_t old = ::umask(0);
    // With the mask at zero nothing is stripped from the mode write asks for, so the 0600 checked
    // below must come from write itself; the old mask is restored before any QVERIFY can return
    // early.
    const bool written = draft.write(draftPath());
    ::umask(old);
    QVERIFY(written);
    struct stat info = {};
    QCOMPARE(::stat(QFile::encodeName(draftPath()).constData(), &info), 0);
    // Only the permission bits are compared: 0600 is read and write for the owner and nothing for
    // group or others.
    QCOMPARE(info.st_mode & 0777, mode_t(0600));

    const std::optional<JobDraft> read = JobDraft::read(draftPath());
    QVERIFY(read);
    QCOMPARE(read->job.toXml(), draft.job.toXml());
    QCOMPARE(read->job.oldName, draft.job.oldName);
    // hasOldName was set, so the draft is for an existing job and isNewJob must be false.
    QVERIFY(!read->isNewJob());
    QCOMPARE(read->server, draft.server);
    QCOMPARE(read->saved, draft.saved);
    // Written again, it is replaced whole.
    draft.job.hasOldName = false;
    QVERIFY(draft.write(draftPath()));
    // isNewJob follows hasOldName: with it cleared, the reread draft counts as a new job.
    QVERIFY(JobDraft::read(draftPath())->isNewJob());
}

void TestJobDraft::hostileDraftIsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray job(kJob);
    // Each row is a file that read must reject; the first four are nothing at all, bytes that are
    // not XML, a well-formed job with no Draft root, and a Draft with no Job inside.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("no XML") << QByteArray("\x00\xff\xfe garbage", 12);
    QTest::newRow("a bare job, no draft") << job;
    QTest::newRow("a draft without a job") << QByteArray("<Draft Server='x'><Other/></Draft>");
    // The first 40 bytes of kJob stop inside a tag, so Draft, Job and Main are all left unclosed.
    QTest::newRow("cut off") << ("<Draft><Job Name='x'><Main>" + job.left(40));
    // Content after the closing Draft root makes the document not well formed.
    QTest::newRow("a second root") << ("<Draft>" + job + "</Draft><Draft/>");
    // The file declares entities in a DOCTYPE and uses them; it must be refused even though b only
    // expands to five copies of a ten-character string.
    QTest::newRow("entities") << ("<!DOCTYPE Draft [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;'>]><Draft>" +
                                  job + "<X>&b;</X></Draft>");
    // Ten thousand A elements wrapped around the job.
    QTest::newRow("nested too deep") << ("<Draft>" + QByteArray("<A>").repeated(10000) + job + "</Draft>");
    // One field one character longer than JobDocument::MaxFieldLength, inside an otherwise
    // complete draft.
    QTest::newRow("a job beyond its bounds")
        << ("<Draft><Job Name='x'><Main><Note>" + QByteArray(JobDocument::MaxFieldLength + 1, 'x') +
            "</Note></Main></Job></Draft>");
    // Nothing but spaces, four times JobDocument::MaxTextLength, so the size alone must lead to
    // refusal.
    QTest::newRow("larger than any job") << ("<Draft>" + QByteArray(JobDocument::MaxTextLength * 4, ' ') + "</Draft>");
}

void TestJobDraft::hostileDraftIsRefused()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(writeRaw(bytes));
    QString error;
    // Refusal must also fill the error out-parameter with a non-empty message, not only return an
    // empty optional.
    QVERIFY(!JobDraft::read(draftPath(), &error));
    QVERIFY(!error.isEmpty());
}

void TestJobDraft::signalKeepsTheChanges_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("existing");
    // The two rows cover both signals and both editor modes: SIGTERM while creating a job, SIGINT
    // while editing an existing one.
    QTest::newRow("SIGTERM, a new job") << SIGTERM << false;
    QTest::newRow("SIGINT, an existing job") << SIGINT << true;
}

void TestJobDraft::signalKeepsTheChanges()
{
    QFETCH(int, number);
    QFETCH(bool, existing);
    JobEditorPage editor;
    // The uppercase server name must reach the draft exactly as given.
    editor.setServer(QStringLiteral("LOCALHOST"));
    if (existing)
        QVERIFY(editor.beginEditJob(editAnswer()));
    else
        QVERIFY(editor.createJob());
    // Renaming gives the editor unsaved changes; without them DraftRescue keeps nothing, as
    // nothingUnsavedKeepsNothing shows.
    nameField(editor)->setText(QStringLiteral("Nightly"));

    DraftRescue rescue(&editor, draftPath());
    QuitSignals watcher;
    // The test relies on the watcher handling the signal raised below, since the default action of
    // either signal would end the process.
    rescue.watch(&watcher, qApp);
    // Only this test process gets the signal.
    QCOMPARE(::raise(number), 0);
    // QTRY processes events while polling, for up to 5000 ms, giving the signal's handling time to
    // write the file.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(draftPath()), 5000);

    const std::optional<JobDraft> draft = JobDraft::read(draftPath());
    QVERIFY(draft);
    QCOMPARE(draft->job.name, QStringLiteral("Nightly"));
    QCOMPARE(draft->isNewJob(), !existing);
    // A new job has no old name; an edited one keeps the name it was opened under, Backup from
    // kJob, even though it was renamed to Nightly.
    QCOMPARE(draft->job.oldName, existing ? QStringLiteral("Backup") : QString());
    QCOMPARE(draft->server, QStringLiteral("LOCALHOST"));
    // An existing job carries kJob's one task into the draft; a fresh job has none.
    QCOMPARE(draft->job.tasks.size(), existing ? 1 : 0);
    // The saved time is the moment of writing, checked only to within a minute either way.
    QVERIFY(qAbs(draft->saved.secsTo(QDateTime::currentDateTime())) < 60);
}

void TestJobDraft::nothingUnsavedKeepsNothing()
{
    JobEditorPage editor;
    DraftRescue rescue(&editor, draftPath());
    // keep returns false both with the editor closed and with a job just opened and unmodified,
    // and creates no file in either case.
    QVERIFY(!rescue.keep());
    QVERIFY(editor.beginEditJob(editAnswer()));
    QVERIFY(!rescue.keep());
    QVERIFY(!QFile::exists(draftPath()));
}

void TestJobDraft::nextStartOffersTheDraft_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("restore");
    QTest::addColumn<QString>("question");
    // The question names the old name Backup for an existing job and the current name Nightly for
    // a new one; %1 is filled with the saved time in the locale's short format.
    QTest::newRow("changes to a job, restored")
        << true << true << "Restore the unsaved changes to job \"Backup\" from %1?";
    QTest::newRow("a new job, restored") << false << true << "Restore the unsaved new job \"Nightly\" from %1?";
    QTest::newRow("discarded") << true << false << "Restore the unsaved changes to job \"Backup\" from %1?";
}

void TestJobDraft::nextStartOffersTheDraft()
{
    QFETCH(bool, existing);
    QFETCH(bool, restore);
    QFETCH(QString, question);
    JobDraft draft;
    draft.job = *JobDocument::parse(QLatin1String(kJob));
    draft.job.name = QStringLiteral("Nightly");
    draft.job.hasOldName = existing;
    draft.job.oldName = existing ? QStringLiteral("Backup") : QString();
    draft.server = QStringLiteral("LOCALHOST");
    draft.saved = QDateTime(QDate(2026, 5, 1), QTime(22, 15));
    QVERIFY(draft.write(draftPath()));

    JobEditorPage editor;
    editor.setServer(QStringLiteral("LOCALHOST"));
    DraftRescue rescue(&editor, draftPath());
    QStringList asked;
    // Records the question's text and answers with the row's restore value instead of showing a
    // box.
    rescue.setQuestion([&asked, restore](const QString &text) {
        asked << text;
        return restore;
    });
    QSignalSpy created(&editor, &JobEditorPage::createRequested);
    QSignalSpy replaced(&editor, &JobEditorPage::replaceRequested);
    rescue.offer();

    QCOMPARE(asked, QStringList{question.arg(QLocale().toString(draft.saved, QLocale::ShortFormat))});
    // Whatever the answer, the file is gone once offer returns, so a draft is offered only once.
    QVERIFY(!QFile::exists(draftPath()));
    if (!restore) {
        // Declining leaves the editor closed, without the draft opened.
        QCOMPARE(editor.editMode(), int(JobEditorPage::Closed));
        return;
    }
    QCOMPARE(editor.editMode(), int(existing ? JobEditorPage::Editing : JobEditorPage::Creating));
    QCOMPARE(nameField(editor)->text(), QStringLiteral("Nightly"));
    // kJob's disabled flag must come back in the checkbox, not be reset to a default.
    QVERIFY(!editor.findChild<QCheckBox *>(QStringLiteral("checkBoxJobEnabled"))->isChecked());
    // A restored draft counts as modified, so its changes are still treated as unsaved.
    QVERIFY(editor.isModified());
    // Submitted, the changes go where they were meant for.
    editor.on_pushButtonSubmitJob_clicked();
    QCOMPARE(existing ? replaced.size() : created.size(), 1);
    if (existing)
        QCOMPARE(replaced.first().at(1).toString(), QStringLiteral("Backup"));
    const JobDocument sent = (existing ? replaced : created).first().at(0).value<JobDocument>();
    QCOMPARE(sent.name, QStringLiteral("Nightly"));
    // kJob's trigger survives the draft round trip into what is submitted.
    QCOMPARE(sent.triggers.size(), 1);
}

void TestJobDraft::refusedDraftIsRemovedUnasked()
{
    // An unterminated draft, which read refuses.
    QVERIFY(writeRaw("<Draft><Job Name='x'><Main>"));
    JobEditorPage editor;
    DraftRescue rescue(&editor, draftPath());
    int asked = 0;
    // Counts any question asked; it answers yes, so a question would also have opened the draft.
    rescue.setQuestion([&asked](const QString &) { return ++asked > 0; });
    rescue.offer();
    // A draft that cannot be read is deleted without the user being asked, and the editor stays
    // closed.
    QCOMPARE(asked, 0);
    QVERIFY(!QFile::exists(draftPath()));
    QCOMPARE(editor.editMode(), int(JobEditorPage::Closed));
    // And without a draft there is nothing to ask.
    rescue.offer();
    QCOMPARE(asked, 0);
}

void TestJobDraft::draftOfAnEndThatDidNotComeGoesWithTheEditor()
{
    JobEditorPage editor;
    // Answers yes to the discard question, so cancel below closes the editor instead of keeping it
    // open.
    editor.setDiscardQuestion([](const QString &) { return true; });
    QVERIFY(editor.createJob());
    nameField(editor)->setText(QStringLiteral("Nightly"));
    DraftRescue rescue(&editor, draftPath());
    // keep writes the draft directly, as a session end would, and returns true because the new job
    // has changes.
    QVERIFY(rescue.keep());
    QVERIFY(QFile::exists(draftPath()));
    // The session end was called off and the user dealt with the changes after all.
    QVERIFY(editor.cancel());
    // Cancelling the editor removes the draft DraftRescue left, so a later start offers nothing.
    QVERIFY(!QFile::exists(draftPath()));
}

QTEST_MAIN(TestJobDraft)
#include "TestJobDraft.moc"
