/*
 * Qt Test cases for the storage side of the service. They cover reading and writing the settings
 * XML, the order and decoding of job files, job saves that must survive a crash or a full disk at
 * any point, the refusal of folders other accounts can change, the single-instance lock, folders
 * taken from environment variables, and start-up handling of a left-over log journal and of a
 * settings path that is no regular file. Small helpers build fixtures in temporary folders. Tests
 * needing root (bind mounts, small file systems, chown) skip themselves otherwise.
 */
#include "base/EventLog.h"
#include "core/DataPaths.h"
#include "core/FolderCheck.h"
#include "core/InstanceLock.h"
#include "core/JobStore.h"
#include "core/ServerConfig.h"

#include "jobs/JobRegistry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "CoreFixture.h"
#include "SmallDisk.h"

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// QVERIFY in this void helper records a failure and returns from the helper only, so the calling
// test carries on; the file is flushed and closed when the QFile goes out of scope.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A file that cannot be opened reads as the text "<missing>", so a comparison fails with a
// readable value instead of matching an expected empty file.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Counts only regular entries ending in .xml, sorted by name, so the backup and rejected
// subfolders and notes.txt never show up in the lists the tests compare.
QStringList xmlFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
}

// A throwaway folder mounted onto another for as long as the object lives (root only).
class BindMount
{
public:
    // Mounts only when running with effective uid 0 and both folders exist or could be made; any
    // failure leaves m_mounted false, which callers read through isMounted to skip.
    BindMount(const QString &from, const QString &onto) : m_onto(onto)
    {
        if (::geteuid() == 0 && QDir().mkpath(from) && QDir().mkpath(onto))
            m_mounted = QProcess::execute(QStringLiteral("mount"), {QStringLiteral("--bind"), from, onto}) == 0;
    }
    // Unmounts only what this object mounted; the exit status of umount is not checked.
    ~BindMount()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {m_onto});
    }
    // Copying is deleted so two objects can never both unmount the same point.
    BindMount(const BindMount &) = delete;
    BindMount &operator=(const BindMount &) = delete;
    bool isMounted() const { return m_mounted; }

private:
    QString m_onto;
    // True only after mount exited with status 0.
    bool m_mounted = false;
};

} // namespace

// Each private slot is a test; a slot ending in _data adds rows that the slot of the same name
// reads with QFETCH, and init runs before every test.
class TestStorage : public QObject
{
    Q_OBJECT

private slots:
    // The log outlives every Core of the tests.
    void init() { EventLog::instance().reset(); }
    void settingsValues_data();
    void settingsValues();
    void settingsThatAreNotSettingsChangeNothing_data();
    void settingsThatAreNotSettingsChangeNothing();
    void settingsFileText();
    void jobFilesLoadInCaseInsensitiveNameOrder();
    void numberedJobFilesLoadInNumberOrder();
    void aCrashAtAnyStepLeavesOneCompleteSet_data();
    void aCrashAtAnyStepLeavesOneCompleteSet();
    void aFullDiskKeepsThePreviousSet();
    void anInterruptedFolderSwitchIsCompleted_data();
    void anInterruptedFolderSwitchIsCompleted();
    void firstSaveKeepsTheStartUpFilesAsBackup();
    void laterSavesWriteOnlyWhatChanged();
    void rejectedFilesAreKept();
    void linksAndFifosInPlaceOfJobFilesAreNotFollowed();
    void foldersOthersControlAreRefused_data();
    void foldersOthersControlAreRefused();
    void foldersTheServiceMakesPassItsOwnCheck();
    void startUpWritesTheDayACrashLeftInItsJournal();
    void settingsThatAreNoFileAreSetAside_data();
    void settingsThatAreNoFileAreSetAside();
    void secondInstanceIsRefused();
    void dataFolderFromEnvironment();
    void runtimeFolderFromEnvironment_data();
    void runtimeFolderFromEnvironment();
};

// The rows with a bad value expect the defaults seen in "empty settings": port 54210, remote
// access on, no hash, bandwidth 0. A bad value replaces one field, not the whole parse.
void TestStorage::settingsValues_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("remote");
    QTest::addColumn<QString>("hash");
    QTest::addColumn<quint64>("bandwidth");
    QTest::newRow("empty settings") << QByteArray("<Settings/>") << 54210 << true << QString() << quint64(0);
    // The odd Version attribute and the shuffled element order still parse; FALSE in capitals
    // turns remote access off.
    QTest::newRow("all set") << QByteArray("<Settings Version='x'><BandwidthAdjustment>56</BandwidthAdjustment>"
                                           "<AllowRemoteAccess>FALSE</AllowRemoteAccess><PortTCP>1025</PortTCP>"
                                           "<AccessHash>ab12</AccessHash></Settings>")
                             << 1025 << false << QStringLiteral("ab12") << quint64(56);
    // 80 and 1024 fall back to 54210, while 1025 in the row above and 65535 are kept and 65536
    // falls back, so ports 1025 to 65535 are taken.
    QTest::newRow("port 80") << QByteArray("<Settings><PortTCP>80</PortTCP></Settings>") << 54210 << true << QString()
                             << quint64(0);
    QTest::newRow("port 1024") << QByteArray("<Settings><PortTCP>1024</PortTCP></Settings>") << 54210 << true
                               << QString() << quint64(0);
    QTest::newRow("port 65535") << QByteArray("<Settings><PortTCP>65535</PortTCP></Settings>") << 65535 << true
                                << QString() << quint64(0);
    QTest::newRow("port 65536") << QByteArray("<Settings><PortTCP>65536</PortTCP></Settings>") << 54210 << true
                                << QString() << quint64(0);
    QTest::newRow("port words") << QByteArray("<Settings><PortTCP>http</PortTCP></Settings>") << 54210 << true
                                << QString() << quint64(0);
    // 55 falls back to 0 while 56 in "all set" is kept, so 56 is the smallest accepted value; the
    // huge number exceeds quint64 and falls back too.
    QTest::newRow("bandwidth 55") << QByteArray("<Settings><BandwidthAdjustment>55</BandwidthAdjustment></Settings>")
                                  << 54210 << true << QString() << quint64(0);
    QTest::newRow("bandwidth negative")
        << QByteArray("<Settings><BandwidthAdjustment>-5000</BandwidthAdjustment></Settings>") << 54210 << true
        << QString() << quint64(0);
    QTest::newRow("bandwidth huge")
        << QByteArray("<Settings><BandwidthAdjustment>99999999999999999999999</BandwidthAdjustment></Settings>")
        << 54210 << true << QString() << quint64(0);
    // An empty element counts as false, not as missing, so it does not get the default true.
    QTest::newRow("remote empty") << QByteArray("<Settings><AllowRemoteAccess/></Settings>") << 54210 << false
                                  << QString() << quint64(0);
}

void TestStorage::settingsValues()
{
    QFETCH(QByteArray, xml);
    ServerConfig config;
    // parse must succeed for every row; out-of-range values are dropped, not treated as an error.
    QVERIFY(config.parse(xml));
    QTEST(config.portTcp, "port");
    QTEST(config.allowRemoteAccess, "remote");
    QTEST(config.accessHash, "hash");
    QTEST(config.bandwidthAdjustmentKbit, "bandwidth");
}

void TestStorage::settingsThatAreNotSettingsChangeNothing_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("truncated") << QByteArray("<Settings><PortTCP>2000</Port");
    QTest::newRow("other root") << QByteArray("<Config><PortTCP>2000</PortTCP></Config>");
    // The explicit length 4 keeps the leading zero byte, which a plain C string would cut off.
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe<", 4);
}

void TestStorage::settingsThatAreNotSettingsChangeNothing()
{
    QFETCH(QByteArray, xml);
    ServerConfig config;
    // parse reports failure, and the fields keep their defaults rather than being half filled from
    // the broken text.
    QVERIFY(!config.parse(xml));
    QCOMPARE(config.portTcp, 54210);
    QVERIFY(config.allowRemoteAccess);
}

void TestStorage::settingsFileText()
{
    ServerConfig config;
    // The default text has no AccessHash or MetricsFile element, so empty values are left out; the
    // bandwidth comes from the toXml argument, not from the config.
    QCOMPARE(config.toXml(100000), QByteArray("<Settings Version=\"" VSL_VERSION "\">\n"
                                              " <BandwidthAdjustment>100000</BandwidthAdjustment>\n"
                                              " <AllowRemoteAccess>true</AllowRemoteAccess>\n"
                                              " <PortTCP>54210</PortTCP>\n"
                                              " <KeepLogDays>90</KeepLogDays>\n"
                                              " <HistoryUsesPerJob>100</HistoryUsesPerJob>\n"
                                              " <HistoryDays>90</HistoryDays>\n"
                                              " <HistoryMegabytes>200</HistoryMegabytes>\n"
                                              "</Settings>\n"));
    // The '<' in the hash and the space and '&' in the path must be escaped in the XML and still
    // come back equal after parsing.
    config.accessHash = QStringLiteral("a<b");
    config.keepLogDays = 0;
    config.historyUsesPerJob = 7;
    config.historyDays = 3;
    config.historyMegabytes = 1;
    config.metricsFile = QStringLiteral("/srv/text files/a&b.prom");
    ServerConfig back;
    QVERIFY(back.parse(config.toXml(56)));
    QCOMPARE(back.metricsFile, config.metricsFile);
    // A hand-edited file with a relative path writes no metrics rather than writing them anywhere.
    ServerConfig relative;
    QVERIFY(relative.parse("<Settings><MetricsFile>v.prom</MetricsFile></Settings>"));
    QCOMPARE(relative.metricsFile, QString());
    QCOMPARE(back.accessHash, QStringLiteral("a<b"));
    // Zero log days survive the round trip instead of falling back to the default of 90.
    QCOMPARE(back.keepLogDays, 0);
    QCOMPARE(QList<int>({back.historyUsesPerJob, back.historyDays, back.historyMegabytes}), QList<int>({7, 3, 1}));
    QCOMPARE(back.bandwidthAdjustmentKbit, quint64(56));
}

void TestStorage::jobFilesLoadInCaseInsensitiveNameOrder()
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("b.xml")), "b");
    writeFile(dir.filePath(QStringLiteral("A.xml")), "\xEF\xBB\xBF" "A\xc3\xa4");
    writeFile(dir.filePath(QStringLiteral("0007.xml")), "7");
    // notes.txt is not an .xml file, so three entries are expected.
    writeFile(dir.filePath(QStringLiteral("notes.txt")), "ignored");
    const QList<JobStore::Entry> entries = JobStore(dir.path()).load();
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries.at(0).fileName, QStringLiteral("0007.xml"));
    QCOMPARE(entries.at(1).fileName, QStringLiteral("A.xml"));
    // The expected text differs from the raw bytes written, so load decodes file contents instead
    // of passing them through.
    QCOMPARE(entries.at(1).text, QStringLiteral("A\u00e4"));
    QCOMPARE(entries.at(2).fileName, QStringLiteral("b.xml"));
}

// Names that are all digits sort by value, so 9999 comes before 10000; 12b is no number and sorts
// among the other names, before a.xml.
void TestStorage::numberedJobFilesLoadInNumberOrder()
{
    QTemporaryDir dir;
    for (const char *name : {"10000.xml", "1001.xml", "9999.xml", "0002.xml", "a.xml", "12b.xml"})
        writeFile(dir.filePath(QLatin1String(name)), name);
    QStringList order;
    for (const JobStore::Entry &entry : JobStore(dir.path()).load())
        order << entry.fileName;
    QCOMPARE(order, (QStringList{"0002.xml", "1001.xml", "9999.xml", "10000.xml", "12b.xml", "a.xml"}));
}

namespace {

// A new JobStore on each call reads the disk as a restarted service would, carrying no state from
// the store that saved.
QStringList loadedTexts(const QString &jobs)
{
    QStringList texts;
    for (const JobStore::Entry &entry : JobStore(jobs).load())
        texts << entry.text;
    return texts;
}

} // namespace

// The jobs folder as the user may have set it up: the service's own folder, a symbolic link
// to one elsewhere (whose target must keep the files), or a mount point (never renamed,
// so saved in place).
void TestStorage::aCrashAtAnyStepLeavesOneCompleteSet_data()
{
    QTest::addColumn<QString>("layout");
    QTest::newRow("folder") << "folder";
    QTest::newRow("symbolic link") << "link";
    QTest::newRow("mount point") << "mount";
}

void TestStorage::aCrashAtAnyStepLeavesOneCompleteSet()
{
    // Each pass uses a fresh temporary folder and lets the save pass crashAt steps before the hook
    // refuses, until a pass where the save ends without being refused.
    QFETCH(QString, layout);
    const QStringList before{QStringLiteral("<Job Name='a'/>"), QStringLiteral("<Job Name='b'/>"),
                             QStringLiteral("<Job Name='c'/>")};
    // One job changed, one removed, one added: a mixture would show up as a wrong list.
    const QStringList after{QStringLiteral("<Job Name='a'/>"), QStringLiteral("<Job Name='c'/>"),
                            QStringLiteral("<Job Name='d'/>"), QStringLiteral("<Job Name='e'/>")};
    bool reachedTheEnd = false;
    // The first crashAt at which the new set is found on disk; stays -1 until then.
    int stepsToTheExchange = -1;
    for (int crashAt = 0; !reachedTheEnd; ++crashAt) {
        QTemporaryDir dir;
        const QString jobs = dir.filePath(QStringLiteral("jobs"));
        // The folder that really holds the files: jobs itself, or the "elsewhere" folder a link
        // points to or a mount shows.
        const QString real = layout == QLatin1String("folder") ? jobs : dir.filePath(QStringLiteral("elsewhere"));
        std::unique_ptr<BindMount> mount;
        if (layout == QLatin1String("link")) {
            QVERIFY(QDir().mkpath(real));
            // The link target is relative, so it resolves to the "elsewhere" folder next to jobs.
            QVERIFY(QFile::link(QStringLiteral("elsewhere"), jobs));
        } else if (layout == QLatin1String("mount")) {
            mount = std::make_unique<BindMount>(real, jobs);
            // Skips this row only; the other layouts still run.
            if (!mount->isMounted())
                QSKIP("cannot bind-mount a folder here (needs root)");
        }
        {
            // Saving with an extra job and then without it puts the folder through several saves
            // before the tested run. The block ends so this store is gone before the next one
            // opens.
            JobStore firstRun(jobs);
            firstRun.load();
            QVERIFY(firstRun.save(before));
            QVERIFY(firstRun.save(before + QStringList{QStringLiteral("<Job Name='x'/>")}));
            QVERIFY(firstRun.save(before));
            QCOMPARE(firstRun.savesInPlace(), layout == QLatin1String("mount"));
        }
        // Files that are not jobs, in the folder and in its rejected subfolder, must come through
        // every crash point unchanged.
        writeFile(jobs + QStringLiteral("/notes.txt"), "the user's own");
        QVERIFY(QDir().mkpath(jobs + QStringLiteral("/rejected")));
        writeFile(jobs + QStringLiteral("/rejected/0009.xml"), "kept");

        JobStore run(jobs);
        QCOMPARE(run.load().size(), before.size());
        // Taken before the hook is set, so creating the backup is not one of the steps that may
        // crash.
        QVERIFY(run.save(before)); // the start-up backup is taken now
        int steps = 0;
        // The hook allows a step while fewer than crashAt steps have passed; with crashAt 2 it
        // returns true, true, then false, which ends the save as a crash would.
        run.setStepHook([&] { return steps++ < crashAt; });
        const bool saved = run.save(after);
        // steps exceeds crashAt only if the hook had to refuse. If a save needs 5 steps, crashAt 0
        // to 4 refuse, and at 5 all five calls pass and the loop ends.
        reachedTheEnd = steps <= crashAt;

        const QStringList loaded = loadedTexts(jobs);
        const QByteArray where = QByteArray::number(crashAt);
        // Either the whole old set or the whole new set loads, never some of each.
        QVERIFY2(loaded == before || loaded == after, where);
        // A save that says it is done is on disk.
        QVERIFY2(!saved || loaded == after, where);
        if (loaded == after && stepsToTheExchange < 0)
            stepsToTheExchange = crashAt;
        QCOMPARE(readFile(jobs + QStringLiteral("/notes.txt")), QByteArray("the user's own"));
        QCOMPARE(readFile(jobs + QStringLiteral("/rejected/0009.xml")), QByteArray("kept"));
        // The backup holds the three start-up files whatever the crash point.
        QCOMPARE(xmlFiles(jobs + QStringLiteral("/backup")).size(), before.size());
        // No staging folder is left beside the jobs path or beside the real folder a link points
        // to.
        QVERIFY2(!QFileInfo::exists(jobs + QStringLiteral(".new")), where);
        QVERIFY2(!QFileInfo::exists(real + QStringLiteral(".new")), where);
        // The files are where the user put the folder.
        QCOMPARE(xmlFiles(real).size(), loaded.size());
        QCOMPARE(QFileInfo(jobs).isSymLink(), layout == QLatin1String("link"));
    }
    // The new set arrives in one step, late in the save, and stays from then on.
    QVERIFY(stepsToTheExchange > after.size());
}

// Where the file system cannot exchange two folders, a save renames twice; a crash between
// the two leaves no jobs folder at all.
void TestStorage::anInterruptedFolderSwitchIsCompleted_data()
{
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QString>("expected");
    // Each listed suffix is a folder that exists; "expected" names the set that loads afterwards,
    // with an empty value meaning the jobs folder's own file.
    QTest::newRow("between the renames") << QStringList{".old", ".new"} << "new";
    QTest::newRow("after both renames") << QStringList{"", ".old"} << "";
    QTest::newRow("only the previous set") << QStringList{".old"} << "old";
    QTest::newRow("an unfinished set") << QStringList{"", ".new"} << "";
}

void TestStorage::anInterruptedFolderSwitchIsCompleted()
{
    QFETCH(QStringList, folders);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString jobs = dir.filePath(QStringLiteral("jobs"));
    for (const QString &suffix : folders) {
        QVERIFY(QDir().mkpath(jobs + suffix));
        // Each folder's single file holds its suffix without the dot, or <Job/> in the jobs
        // folder, so the loaded text shows which folder won.
        const QString text = suffix.isEmpty() ? QStringLiteral("<Job/>") : suffix.mid(1);
        writeFile(jobs + suffix + QStringLiteral("/0000.xml"), text.toUtf8());
    }
    // The load finishes or rolls back the switch, then no .new or .old folder may remain.
    QCOMPARE(loadedTexts(jobs), QStringList{expected.isEmpty() ? QStringLiteral("<Job/>") : expected});
    QVERIFY(!QFileInfo::exists(jobs + QStringLiteral(".new")));
    QVERIFY(!QFileInfo::exists(jobs + QStringLiteral(".old")));
}

void TestStorage::aFullDiskKeepsThePreviousSet()
{
    // Runs only where SmallDisk could mount; otherwise the test is skipped.
    SmallDisk disk(256);
    if (!disk.isMounted())
        QSKIP("cannot mount a small file system here (needs root)");
    const QString jobs = disk.path() + QStringLiteral("/jobs");
    const QStringList before{QStringLiteral("<Job Name='a'/>"), QStringLiteral("<Job Name='b'/>")};
    JobStore store(jobs);
    store.load();
    QVERIFY(store.save(before));
    // A Remove and a Create that does not fit in the few kilobytes left.
    disk.fill(12 * 1024);
    const QStringList after{QStringLiteral("<Job Name='b'/>"), QStringLiteral("<Job Name='big' Data='%1'/>")
                                                                   .arg(QString(64 * 1024, QLatin1Char('y')))};
    // The save fails, and the two files from the previous save still load unchanged.
    QVERIFY(!store.save(after));
    QCOMPARE(loadedTexts(jobs), before);

    // Room again: the same save goes through.
    disk.free();
    // The same store retries the same list and now succeeds, so the failed save left it in a
    // usable state.
    QVERIFY(store.save(after));
    QCOMPARE(loadedTexts(jobs), after);
}

void TestStorage::firstSaveKeepsTheStartUpFilesAsBackup()
{
    QTemporaryDir dir;
    const QString jobs = dir.filePath(QStringLiteral("jobs"));
    QDir().mkpath(jobs + QStringLiteral("/backup"));
    writeFile(jobs + QStringLiteral("/backup/old.xml"), "older generation");
    writeFile(jobs + QStringLiteral("/b.xml"), "B");
    writeFile(jobs + QStringLiteral("/A.xml"), "A");

    // The store is saved without a load. Its first save moves the files found at start-up into
    // backup and drops old.xml from there.
    JobStore store(jobs);
    QVERIFY(store.save({QStringLiteral("<Job Name='x'/>")}));
    QCOMPARE(xmlFiles(jobs), QStringList{QStringLiteral("0000.xml")});
    // Saved files are renamed by position and begin with three fixed bytes, followed by the job
    // text with no trailing newline.
    QCOMPARE(readFile(jobs + QStringLiteral("/0000.xml")), QByteArray("\xEF\xBB\xBF<Job Name='x'/>"));
    QCOMPARE(xmlFiles(jobs + QStringLiteral("/backup")), (QStringList{QStringLiteral("A.xml"), QStringLiteral("b.xml")}));

    // Later saves of the same run leave the start-up backup alone.
    QVERIFY(store.save({}));
    QCOMPARE(xmlFiles(jobs), QStringList());
    QCOMPARE(xmlFiles(jobs + QStringLiteral("/backup")), (QStringList{QStringLiteral("A.xml"), QStringLiteral("b.xml")}));

    // The next run's first save rotates again.
    JobStore nextRun(jobs);
    // The new store's first save backs up the folder as it now is, which held no job files, so the
    // backup ends up empty.
    QVERIFY(nextRun.save({QStringLiteral("j")}));
    QCOMPARE(xmlFiles(jobs + QStringLiteral("/backup")), QStringList());
}

void TestStorage::laterSavesWriteOnlyWhatChanged()
{
    QTemporaryDir dir;
    JobStore store(dir.path());
    // The two jobs become 0000.xml and 0001.xml by position.
    QVERIFY(store.save({QStringLiteral("one"), QStringLiteral("two")}));
    const QString first = dir.filePath(QStringLiteral("0000.xml"));
    const QDateTime stamp = QFileInfo(first).lastModified();
    // Make a rewrite visible: a file written again would lose this marker.
    writeFile(first, "\xEF\xBB\xBF" "one");
    {
        QFile file(first);
        // The file is opened only because setFileTime works on an open file; the time is moved 100
        // seconds back.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(stamp.addSecs(-100), QFileDevice::FileModificationTime));
    }
    QVERIFY(store.save({QStringLiteral("one"), QStringLiteral("TWO")}));
    // The first job is unchanged, so its file keeps the moved-back time; only the changed second
    // file is written, as 0001.xml.
    QCOMPARE(QFileInfo(first).lastModified(), stamp.addSecs(-100));
    QCOMPARE(readFile(dir.filePath(QStringLiteral("0001.xml"))), QByteArray("\xEF\xBB\xBF" "TWO"));
}

void TestStorage::rejectedFilesAreKept()
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("0000.xml")), "not a job");
    JobStore store(dir.path());
    // Called twice for one name: two entries in the rejected folder show the second call does not
    // overwrite the first, and the entry under the original name keeps the original bytes.
    store.keepRejected(QStringLiteral("0000.xml"));
    store.keepRejected(QStringLiteral("0000.xml"));
    QCOMPARE(QDir(store.rejectedFolder()).entryList(QDir::Files).size(), 2);
    QCOMPARE(readFile(store.rejectedFolder() + QStringLiteral("/0000.xml")), QByteArray("not a job"));
}

// Someone put a FIFO (which would block the reader for ever) and a link to a file of theirs in
// place of job files: neither is opened, both are moved out of the way, the link's target is
// left alone.
void TestStorage::linksAndFifosInPlaceOfJobFilesAreNotFollowed()
{
    QTemporaryDir dir;
    const QString jobs = dir.filePath(QStringLiteral("jobs"));
    QVERIFY(QDir().mkpath(jobs));
    writeFile(jobs + QStringLiteral("/0000.xml"), "<Job Name='own'/>");
    // A FIFO with mode 0600 stands where a job file would be.
    QCOMPARE(::mkfifo(QFile::encodeName(jobs + QStringLiteral("/0001.xml")).constData(), 0600), 0);
    writeFile(dir.filePath(QStringLiteral("theirs")), "<Job Name='planted'/>");
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("theirs")), jobs + QStringLiteral("/0002.xml")));

    JobStore store(jobs);
    const QList<JobStore::Entry> entries = store.load();
    // All three names are listed in name order; only the regular file is marked readable, so load
    // opened neither the FIFO nor the link's target.
    QCOMPARE(entries.size(), 3);
    QVERIFY(entries.at(0).readable);
    QVERIFY(!entries.at(1).readable);
    QVERIFY(!entries.at(2).readable);
    store.keepRejected(entries.at(1).fileName);
    store.keepRejected(entries.at(2).fileName);
    // After keepRejected only the regular file is left among the job files.
    QCOMPARE(xmlFiles(jobs), QStringList{QStringLiteral("0000.xml")});
    // The rejected entry is still a link, so it was moved rather than copied through.
    QVERIFY(QFileInfo(store.rejectedFolder() + QStringLiteral("/0002.xml")).isSymLink());
    QVERIFY(store.save({QStringLiteral("<Job Name='own'/>")}));
    // The save does not change the file the link pointed to.
    QCOMPARE(readFile(dir.filePath(QStringLiteral("theirs"))), QByteArray("<Job Name='planted'/>"));
}

void TestStorage::foldersOthersControlAreRefused_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("problem");
    // setup is read by the test below: an octal mode, or a word picking a special case. problem is
    // text the message must contain, with %1 standing for the quoted path.
    QTest::newRow("own") << "0700" << "";
    QTest::newRow("group may read") << "0750" << "";
    QTest::newRow("missing") << "missing" << "";
    QTest::newRow("group may write") << "0770" << "is writable by others; fix with: chmod go-w '%1'";
    QTest::newRow("anyone may write") << "0777" << "is writable by others; fix with: chmod go-w '%1'";
    // The sticky bit does not make a folder others may write to acceptable.
    QTest::newRow("sticky") << "1777" << "is writable by others; fix with: chmod go-w '%1'";
    QTest::newRow("a quote in the name") << "quote" << "is writable by others; fix with: chmod go-w '%1'";
    QTest::newRow("a file") << "file" << "is not a folder";
    QTest::newRow("another owner") << "chown" << "is owned by user 4321, not by this service's account";
    QTest::newRow("link in an own folder") << "link" << "";
    QTest::newRow("link in a folder anyone may write") << "link in 0777" << "which others can write to";
    QTest::newRow("link to a folder anyone may write") << "link to 0777" << "is writable by others";
}

void TestStorage::foldersOthersControlAreRefused()
{
    QFETCH(QString, setup);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    const QString holder = dir.filePath(QStringLiteral("holder"));
    QString path = holder + QStringLiteral("/data");
    const QString target = dir.filePath(QStringLiteral("target"));
    QVERIFY(QDir().mkpath(holder));
    QVERIFY(QDir().mkpath(target));
    // QCOMPARE inside the lambda returns from the lambda only, not from the test.
    const auto setMode = [](const QString &folder, mode_t mode) {
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode), 0);
    };
    // "missing" creates nothing; a folder that does not exist yet is not reported.
    if (setup == QLatin1String("missing")) {
    } else if (setup == QLatin1String("file")) {
        writeFile(path, "x");
    } else if (setup.startsWith(QLatin1String("link"))) {
        QVERIFY(QFile::link(target, path));
        // The holder is 0755 and the target 0700 unless the row makes one of them 0777.
        setMode(target, setup == QLatin1String("link to 0777") ? 0777 : 0700);
        setMode(holder, setup == QLatin1String("link in 0777") ? 0777 : 0755);
    } else {
        if (setup == QLatin1String("quote"))
            path = holder + QStringLiteral("/it's data");
        QVERIFY(QDir().mkpath(path));
        const bool named = setup == QLatin1String("quote") || setup == QLatin1String("chown");
        // quote needs 0777 to produce the message with the quoted name; chown uses 0700 so that
        // only the owner is wrong; other rows are octal strings, so "1777" becomes 01777.
        setMode(path, setup == QLatin1String("quote") ? 0777 : named ? 0700 : setup.toUInt(nullptr, 8));
        if (setup == QLatin1String("chown")) {
            if (::geteuid() != 0)
                QSKIP("needs root to give a folder away");
            // A group of -1 leaves the group unchanged; the folder goes to uid 4321.
            QCOMPARE(::chown(QFile::encodeName(path).constData(), 4321, gid_t(-1)), 0);
        }
    }
    // The current effective uid is passed as the account the folder must belong to.
    const QString found = FolderCheck::problem(QStringLiteral("Data folder"), path, ::geteuid());
    if (problem.isEmpty()) {
        QCOMPARE(found, QString());
        return;
    }
    // For a link to a folder anyone may write, the message names the target, not the link.
    const QString shown = setup == QLatin1String("link to 0777") ? target : path;
    QVERIFY2(found.startsWith(QStringLiteral("Data folder ") + shown + QLatin1Char(' ')), qPrintable(found));
    QString quotedPath = shown;
    // Each quote becomes '\'' as in shell quoting, so "it's" is shown as it'\''s inside the chmod
    // suggestion.
    quotedPath.replace(QLatin1String("'"), QLatin1String("'\\''"));
    QVERIFY2(found.contains(problem.contains(QLatin1String("%1")) ? problem.arg(quotedPath) : problem),
             qPrintable(found));
}

// Whatever the umask, what the service makes for itself it trusts at the next start.
void TestStorage::foldersTheServiceMakesPassItsOwnCheck()
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("new/data"));
    // With umask 0 the created folders keep exactly the modes the service asks for, the widest
    // case for the check below; the old umask is restored afterwards.
    const mode_t umaskBefore = ::umask(0);
    {
        std::unique_ptr<Core> core = CoreFixture::create(data);
        QVERIFY(core->startUp());
        core->jobRegistry().create(QStringLiteral("<Job Name='j'/>"));
        core->saveNow();
        core->jobRegistry().create(QStringLiteral("<Job Name='k'/>"));
    }
    ::umask(umaskBefore);
    // The parent folder "new", made while creating the data folder, must pass the check as well.
    for (const QString &folder : {data, DataPaths::jobsFolder(data), DataPaths::logsFolder(data),
                                  DataPaths::jobsFolder(data) + QStringLiteral("/backup"), dir.filePath("new")})
        QCOMPARE(FolderCheck::problem(QStringLiteral("Folder"), folder, ::geteuid()), QString());
    std::unique_ptr<Core> again = CoreFixture::create(data);
    QVERIFY2(again->startUp(), qPrintable(again->errorString()));
    QCOMPARE(again->jobRegistry().count(), 2);
}

void TestStorage::secondInstanceIsRefused()
{
    QTemporaryDir dir;
    const QString path = DataPaths::lockFile(dir.path());
    {
        InstanceLock first;
        // The first lock is held until the end of the block; a second holder on the same path
        // fails and gives a reason.
        QVERIFY(first.acquire(path));
        InstanceLock second;
        QVERIFY(!second.acquire(path));
        QVERIFY(!second.errorString().isEmpty());
    }
    InstanceLock again;
    // The first lock ended with its object, so the path can be locked again.
    QVERIFY(again.acquire(path));
}

void TestStorage::dataFolderFromEnvironment()
{
    QTemporaryDir dir;
    // The value contains "/x/..", and the expected result has it resolved away.
    qputenv("VSLPRO_DATA_DIR", dir.path().toUtf8() + "/x/../data");
    QCOMPARE(DataPaths::dataFolder(), dir.path() + QStringLiteral("/data"));
    qunsetenv("VSLPRO_DATA_DIR");
    qputenv("VSLPRO_RUNTIME_DIR", dir.path().toUtf8());
    // The runtime variable is taken as given.
    QCOMPARE(DataPaths::runtimeFolder(), dir.path());
    qunsetenv("VSLPRO_RUNTIME_DIR");
    // Without the variable the folder is never a shared temporary one.
    QVERIFY(!DataPaths::dataFolder().startsWith(QStringLiteral("/tmp")));
}

void TestStorage::runtimeFolderFromEnvironment_data()
{
    QTest::addColumn<QString>("explicitFolder");
    QTest::addColumn<QString>("fromSystemd");
    QTest::addColumn<QString>("expected");

    // "default" stands for the folder without either variable.
    QTest::newRow("neither") << "" << "" << "default";
    // A colon-separated list uses its first entry, a relative path is ignored, and
    // VSLPRO_RUNTIME_DIR wins over RUNTIME_DIRECTORY.
    QTest::newRow("systemd's RuntimeDirectory=") << "" << "/run/vslpro" << "/run/vslpro";
    QTest::newRow("the first of several") << "" << "/run/vslpro:/run/other" << "/run/vslpro";
    QTest::newRow("relative is no folder") << "" << "run/vslpro" << "default";
    QTest::newRow("VSLPRO_RUNTIME_DIR first") << "/srv/vsl/run" << "/run/vslpro" << "/srv/vsl/run";
}

void TestStorage::runtimeFolderFromEnvironment()
{
    QFETCH(QString, explicitFolder);
    QFETCH(QString, fromSystemd);
    QFETCH(QString, expected);

    QTemporaryDir userRuntime;
    const QByteArray userRuntimeBefore = qgetenv("XDG_RUNTIME_DIR");
    // XDG_RUNTIME_DIR points to a temporary folder so the default for a non-root user is known.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(userRuntime.path()));
    // An empty value stands for "not set" in these rows, so runtimeFolder has to treat an empty
    // variable as missing.
    qputenv("VSLPRO_RUNTIME_DIR", QFile::encodeName(explicitFolder));
    qputenv("RUNTIME_DIRECTORY", QFile::encodeName(fromSystemd));
    // Read before the variables are cleared, since the value depends on them.
    const QString folder = DataPaths::runtimeFolder();
    qunsetenv("VSLPRO_RUNTIME_DIR");
    qunsetenv("RUNTIME_DIRECTORY");
    qputenv("XDG_RUNTIME_DIR", userRuntimeBefore);
    if (expected == QLatin1String("default"))
        expected = ::geteuid() == 0 ? QStringLiteral("/run/vslpro") : userRuntime.path();
    QCOMPARE(folder, expected);
}

// Killed before midnight, started after it: yesterday's lines reach yesterday's file.
void TestStorage::startUpWritesTheDayACrashLeftInItsJournal()
{
    QTemporaryDir dir;
    const QString logs = DataPaths::logsFolder(dir.path());
    // The journal is dated yesterday to act out a stop before midnight and a start after it.
    const QDate yesterday = QDate::currentDate().addDays(-1);
    const QString day = yesterday.toString(Qt::ISODate);
    QVERIFY(QDir().mkpath(logs));
    // The journal is a hidden file named after the day; its first line is a header.
    writeFile(logs + QStringLiteral("/.") + day + QStringLiteral(".journal"),
              "#continues none\n23:59:58\tServer Start up ++\n23:59:59\tlast words\n");
    std::unique_ptr<Core> core = CoreFixture::create(dir.path());
    QVERIFY(core->startUp());
    // The header does not reach the day's text file; the two timed lines do, the later one first.
    // The journal is removed once written.
    QCOMPARE(readFile(logs + QStringLiteral("/") + day + QStringLiteral(".txt")),
             QByteArray("23:59:59\tlast words\n23:59:58\tServer Start up ++\n"));
    QVERIFY(!QFileInfo::exists(logs + QStringLiteral("/.") + day + QStringLiteral(".journal")));
}

void TestStorage::settingsThatAreNoFileAreSetAside_data()
{
    QTest::addColumn<bool>("fifo");
    QTest::newRow("FIFO") << true;
    QTest::newRow("link to settings elsewhere") << false;
}

void TestStorage::settingsThatAreNoFileAreSetAside()
{
    QFETCH(bool, fifo);
    QTemporaryDir dir;
    // The settings path is made into a FIFO or a link to a valid settings file elsewhere, with
    // port 2000.
    const QString settings = DataPaths::settingsFile(dir.path());
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.xml"));
    writeFile(elsewhere, "<Settings><PortTCP>2000</PortTCP></Settings>");
    if (fifo)
        QCOMPARE(::mkfifo(QFile::encodeName(settings).constData(), 0600), 0);
    else
        QVERIFY(QFile::link(elsewhere, settings));
    std::unique_ptr<Core> core = CoreFixture::create(dir.path());
    QVERIFY(core->startUp());
    // The port is the default, not 2000, so the file behind the link was not read.
    QCOMPARE(core->config().portTcp, 54210);
    QVERIFY(EventLog::instance().todayLines().join('\n').contains(
        QStringLiteral("Settings file unreadable, defaults in use; kept as ") + settings + QStringLiteral(".rejected")));
    // During the run the settings path is either gone or a regular file.
    QVERIFY(!QFileInfo::exists(settings) || QFileInfo(settings).isFile());
    // Destroying the Core is what leaves a regular settings file at the path, which the checks
    // below require.
    core.reset();
    // The file the link pointed to is left unchanged.
    QCOMPARE(readFile(elsewhere), QByteArray("<Settings><PortTCP>2000</PortTCP></Settings>"));
    QVERIFY(QFileInfo(settings).isFile() && !QFileInfo(settings).isSymLink());
}

// Provides main with a QCoreApplication; the moc include is needed because the QObject class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestStorage)
#include "TestStorage.moc"
