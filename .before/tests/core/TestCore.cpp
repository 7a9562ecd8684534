/*
 * Drives Core through start-ups and saves against real folders. It covers defaults and folder
 * layout on a first start, loading, renumbering and rejecting job files, and saving changes
 * without a shutdown. It also covers keeping unreadable settings aside, refusing a second service
 * on one folder, reporting a read-only folder, and retrying saves on a full disk. Each test builds
 * its Core through CoreFixture and gets a cleared EventLog from init, so log line counts see only
 * that test's lines.
 */
#include "base/EventLog.h"
#include "core/Core.h"
#include "jobs/JobRegistry.h"

#include "CoreFixture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "SmallDisk.h"

namespace {

// Creates missing parent folders first; a file that cannot be opened records a failure through
// QVERIFY.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // An unreadable or missing file gives empty bytes, so contains() checks on it simply fail.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString job(const QString &name)
{
    // The smallest job the tests need: a name and an enabled main section.
    return QStringLiteral("<Job Name='%1'><Main><Enabled>true</Enabled></Main></Job>").arg(name);
}

} // namespace

class TestCore : public QObject
{
    Q_OBJECT

private slots:
    void init() { EventLog::instance().reset(); }
    void firstStartOnAnEmptyMachine();
    void jobFilesLoadInNameOrderAndRejectsAreKept();
    void changesReachTheDiskSoon();
    void unreadableSettingsAreKeptAndDefaultsUsed();
    void secondServiceOnTheSameFolderIsRefused();
    void readOnlyDataFolderIsNamedAsSuch_data();
    void readOnlyDataFolderIsNamedAsSuch();
    void failedSavesAreRetriedAndReported();

private:
    std::unique_ptr<Core> makeCore(const QString &folder)
    {
        return CoreFixture::create(folder);
    }
};

void TestCore::firstStartOnAnEmptyMachine()
{
    QTemporaryDir dir;
    // A folder three levels below the temporary one checks that start-up creates the whole path.
    const QString data = dir.filePath(QStringLiteral("a/b/data"));
    {
        auto core = makeCore(data);
        QVERIFY(core->startUp());
        QCOMPARE(core->config().portTcp, 54210);
        QVERIFY(core->config().allowRemoteAccess);
        QVERIFY(core->config().accessHash.isEmpty());
        QVERIFY(EventLog::instance().todayLines().filter(QStringLiteral("\tJobs found: 0")).size() == 1);
        core->jobRegistry().create(job(QStringLiteral("one")));
    }
    // The core has been destroyed by now, so these files show what an orderly shutdown leaves:
    // settings with defaults, the job as 0000.xml, a backup folder and one log ending with the
    // shutdown line.
    QVERIFY(readFile(data + QStringLiteral("/settings.xml")).contains("<PortTCP>54210</PortTCP>"));
    QVERIFY(readFile(data + QStringLiteral("/jobs/0000.xml")).contains("Name=\"one\""));
    QVERIFY(QDir(data + QStringLiteral("/jobs/backup")).exists());
    const QStringList logs = QDir(data + QStringLiteral("/logs")).entryList(QDir::Files);
    QCOMPARE(logs.size(), 1);
    QVERIFY(readFile(data + QStringLiteral("/logs/") + logs.first()).contains("\tServer Shutdown ++\n"));
    // Nobody else may read the password hash or change what runs as this service.
    QCOMPARE(QFile::permissions(data) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
}

void TestCore::jobFilesLoadInNameOrderAndRejectsAreKept()
{
    QTemporaryDir dir;
    const QString jobs = dir.filePath(QStringLiteral("jobs"));
    writeFile(jobs + QStringLiteral("/b.xml"), job(QStringLiteral("B")).toUtf8());
    // A UTF-8 byte order mark at the start of the file must not stop the job from loading.
    writeFile(jobs + QStringLiteral("/A.xml"), "\xEF\xBB\xBF" + job(QStringLiteral("A")).toUtf8());
    writeFile(jobs + QStringLiteral("/0007.xml"), job(QStringLiteral("Seven")).toUtf8());
    writeFile(jobs + QStringLiteral("/broken.xml"), "<Job Name='half");
    {
        auto core = makeCore(dir.path());
        QVERIFY(core->startUp());
        // The expected order Seven, A, B matches the file names 0007.xml, A.xml and b.xml compared
        // with digits before capitals before small letters. broken.xml is counted among the four
        // found but loads no job.
        QCOMPARE(core->jobRegistry().names(),
                 (QStringList{QStringLiteral("Seven"), QStringLiteral("A"), QStringLiteral("B")}));
        QCOMPARE(EventLog::instance().todayLines().filter(QStringLiteral("\tJobs found: 4")).size(), 1);
        QCOMPARE(EventLog::instance().todayLines().filter(QStringLiteral("broken.xml")).size(), 1);
    }
    // Saving renumbers the loaded jobs from 0000, and the backup folder holds four files, as many
    // as were found.
    QCOMPARE(QDir(jobs).entryList({QStringLiteral("*.xml")}, QDir::Files),
             (QStringList{QStringLiteral("0000.xml"), QStringLiteral("0001.xml"), QStringLiteral("0002.xml")}));
    QCOMPARE(QDir(jobs + QStringLiteral("/backup")).entryList({QStringLiteral("*.xml")}, QDir::Files).size(), 4);
    // The file that could not be used survives any number of later saves.
    QCOMPARE(readFile(jobs + QStringLiteral("/rejected/broken.xml")), QByteArray("<Job Name='half"));
}

void TestCore::changesReachTheDiskSoon()
{
    QTemporaryDir dir;
    auto core = makeCore(dir.path());
    QVERIFY(core->startUp());
    core->jobRegistry().create(job(QStringLiteral("kept")));
    core->mutableConfig().portTcp = 4000;
    // QTRY_VERIFY polls only up to its default timeout, so the write must happen on its own while
    // the core keeps running.
    QTRY_VERIFY(readFile(dir.filePath(QStringLiteral("jobs/0000.xml"))).contains("kept"));
    QTRY_VERIFY(readFile(dir.filePath(QStringLiteral("settings.xml"))).contains("<PortTCP>4000</PortTCP>"));
    EventLog::instance().addLine(QStringLiteral("a line worth keeping"));
    // New lines are appended to the day's journal, which a restart reads after the day file.
    const QString journal = EventLog::instance().journalPath(EventLog::instance().currentDate());
    QTRY_VERIFY(readFile(journal).contains("a line worth keeping"));

    // Without an orderly shutdown (as after kill -9) the next start finds the same state.
    core->jobRegistry().remove(0, -1);
    QTRY_VERIFY(!QFile::exists(dir.filePath(QStringLiteral("jobs/0000.xml"))));
}

void TestCore::unreadableSettingsAreKeptAndDefaultsUsed()
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("settings.xml")), "<Settings><PortTCP>2000</Port");
    {
        auto core = makeCore(dir.path());
        QVERIFY(core->startUp());
        // A settings file that fails to parse leaves the default port in use, and its bytes are
        // kept unchanged as settings.xml.rejected.
        QCOMPARE(core->config().portTcp, 54210);
    }
    QCOMPARE(readFile(dir.filePath(QStringLiteral("settings.xml.rejected"))), QByteArray("<Settings><PortTCP>2000</Port"));
}

void TestCore::secondServiceOnTheSameFolderIsRefused()
{
    QTemporaryDir dir;
    auto first = makeCore(dir.path());
    QVERIFY(first->startUp());
    first->jobRegistry().create(job(QStringLiteral("mine")));
    {
        auto second = makeCore(dir.path());
        // While the first core holds the folder, the second must refuse to start and name the
        // folder in its error.
        QVERIFY(!second->startUp());
        QVERIFY(second->errorString().contains(dir.path()));
        QVERIFY2(second->errorString().contains(QStringLiteral("in use")), qPrintable(second->errorString()));
    }
    // The refused one wrote nothing over the first one's files.
    QTRY_VERIFY(readFile(dir.filePath(QStringLiteral("jobs/0000.xml"))).contains("mine"));
}

void TestCore::readOnlyDataFolderIsNamedAsSuch_data()
{
    QTest::addColumn<bool>("withLockFile");
    QTest::newRow("first start") << false;
    QTest::newRow("lock file left from before") << true;
}

void TestCore::readOnlyDataFolderIsNamedAsSuch()
{
    QFETCH(bool, withLockFile);
    // SmallDisk mounts a small file system of its own, which needs root; without that, the test is
    // skipped.
    SmallDisk disk(64);
    if (!disk.isMounted())
        QSKIP("cannot mount a small file system here (needs root)");
    // With a lock file left behind, start-up must still report the read-only file system and not
    // mistake the lock for another running service.
    if (withLockFile)
        writeFile(disk.path() + QStringLiteral("/.lock"), "");
    QVERIFY(disk.remountReadOnly());

    auto core = makeCore(disk.path());
    QVERIFY(!core->startUp());
    QVERIFY2(core->errorString().contains(QStringLiteral("Read-only file system")), qPrintable(core->errorString()));
    QVERIFY2(!core->errorString().contains(QStringLiteral("in use")), qPrintable(core->errorString()));
}

void TestCore::failedSavesAreRetriedAndReported()
{
    SmallDisk disk(512);
    if (!disk.isMounted())
        QSKIP("cannot mount a small file system here (needs root)");
    auto core = makeCore(disk.path());
    // A short retry delay lets retries happen many times within the waits below.
    core->setSaveRetryDelay(20);
    QVERIFY(core->startUp());
    // The start-up state must be on disk before the disk is filled, so that later unsaved changes
    // come only from what is made while it is full.
    QTRY_VERIFY(!core->hasUnsavedChanges());

    disk.fill();
    // A password set and a job made while the disk is full are acknowledged, kept, and
    // written as soon as there is room again.
    core->mutableConfig().accessHash = QStringLiteral("0123abcd");
    core->jobRegistry().create(job(QStringLiteral("made while full")));
    // More than the last page of the journal still holds.
    for (int i = 0; i < 20; ++i)
        EventLog::instance().addLine(QStringLiteral("busy %1 ").arg(i) + QString(1000, QLatin1Char('.')));
    // Counts today's log lines that contain the given text.
    const auto lines = [](const QString &text) {
        return EventLog::instance().todayLines().filter(text).size();
    };
    QTRY_COMPARE(lines(QStringLiteral("Could not save the settings in")), 1);
    QTRY_COMPARE(lines(QStringLiteral("Could not save the jobs in")), 1);
    QTRY_COMPARE(lines(QStringLiteral("Could not save the event log in")), 1);
    QVERIFY(core->hasUnsavedChanges());
    // Every retry fails the same way; each failure is told once.
    QTest::qWait(200);
    // Exactly three failure lines, one per kind of data, even after waiting while retries go on.
    QCOMPARE(lines(QStringLiteral("Could not save")), 3);

    disk.free();
    QTRY_VERIFY(!core->hasUnsavedChanges());
    QVERIFY(readFile(disk.path() + QStringLiteral("/settings.xml")).contains("0123abcd"));
    QVERIFY(readFile(disk.path() + QStringLiteral("/jobs/0000.xml")).contains("made while full"));
    // Each recovery is logged once per kind of data.
    QTRY_COMPARE(lines(QStringLiteral("Saved the settings again")), 1);
    QCOMPARE(lines(QStringLiteral("Saved the jobs again")), 1);
    QCOMPARE(lines(QStringLiteral("Saved the event log again")), 1);
}

QTEST_GUILESS_MAIN(TestCore)
#include "TestCore.moc"
