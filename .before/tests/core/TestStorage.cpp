/*
 * Checks the on-disk side of the server: ServerConfig reading and writing the settings XML, and
 * JobStore loading job files in order. JobStore saves whole job sets so that a crash, an
 * interrupted folder switch or a full disk leaves one complete set. It also keeps a start-up
 * backup, rewrites only changed files and keeps rejected files. InstanceLock refusing a second
 * holder and DataPaths choosing folders from environment variables are tested as well. Small
 * helpers write and read files and list a folder's xml files by name.
 */
#include "core/DataPaths.h"
#include "core/InstanceLock.h"
#include "core/JobStore.h"
#include "core/ServerConfig.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "SmallDisk.h"

#include <unistd.h>

namespace {

// A failed QVERIFY here returns from this helper only. The test goes on and fails at its later
// checks.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A missing file reads as a marker text, so it never matches expected content, not even empty
    // content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList xmlFiles(const QString &folder)
{
    // Only files ending in .xml are listed, sorted by name, so subfolders and other files are left
    // out.
    return QDir(folder).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
}

} // namespace

class TestStorage : public QObject
{
    Q_OBJECT

private slots:
    void settingsValues_data();
    void settingsValues();
    void settingsThatAreNotSettingsChangeNothing_data();
    void settingsThatAreNotSettingsChangeNothing();
    void settingsFileText();
    void jobFilesLoadInCaseInsensitiveNameOrder();
    void numberedJobFilesLoadInNumberOrder();
    void aCrashAtAnyStepLeavesOneCompleteSet();
    void aFullDiskKeepsThePreviousSet();
    void anInterruptedFolderSwitchIsCompleted_data();
    void anInterruptedFolderSwitchIsCompleted();
    void firstSaveKeepsTheStartUpFilesAsBackup();
    void laterSavesWriteOnlyWhatChanged();
    void rejectedFilesAreKept();
    void secondInstanceIsRefused();
    void dataFolderFromEnvironment();
    void runtimeFolderFromEnvironment_data();
    void runtimeFolderFromEnvironment();
};

void TestStorage::settingsValues_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("remote");
    QTest::addColumn<QString>("hash");
    QTest::addColumn<quint64>("bandwidth");
    // The defaults are port 54210, remote access on, an empty hash and bandwidth 0. Out-of-range
    // values fall back to these without failing the parse.
    QTest::newRow("empty settings") << QByteArray("<Settings/>") << 54210 << true << QString() << quint64(0);
    // The Version attribute is ignored. "FALSE" in capitals still reads as false.
    QTest::newRow("all set") << QByteArray("<Settings Version='x'><BandwidthAdjustment>56</BandwidthAdjustment>"
                                           "<AllowRemoteAccess>FALSE</AllowRemoteAccess><PortTCP>1025</PortTCP>"
                                           "<AccessHash>ab12</AccessHash></Settings>")
                             << 1025 << false << QStringLiteral("ab12") << quint64(56);
    // Together with the 1025 in "all set", these rows show ports are taken only from 1025 to
    // 65535.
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
    // The bandwidth is taken from 56 up. Lower values, negative values and values too large for
    // the type all give 0.
    QTest::newRow("bandwidth 55") << QByteArray("<Settings><BandwidthAdjustment>55</BandwidthAdjustment></Settings>")
                                  << 54210 << true << QString() << quint64(0);
    QTest::newRow("bandwidth negative")
        << QByteArray("<Settings><BandwidthAdjustment>-5000</BandwidthAdjustment></Settings>") << 54210 << true
        << QString() << quint64(0);
    QTest::newRow("bandwidth huge")
        << QByteArray("<Settings><BandwidthAdjustment>99999999999999999999999</BandwidthAdjustment></Settings>")
        << 54210 << true << QString() << quint64(0);
    // An empty AllowRemoteAccess element reads as false, not as the default of true.
    QTest::newRow("remote empty") << QByteArray("<Settings><AllowRemoteAccess/></Settings>") << 54210 << false
                                  << QString() << quint64(0);
}

void TestStorage::settingsValues()
{
    QFETCH(QByteArray, xml);
    ServerConfig config;
    QVERIFY(config.parse(xml));
    QTEST(config.portTcp, "port");
    QTEST(config.allowRemoteAccess, "remote");
    QTEST(config.accessHash, "hash");
    QTEST(config.bandwidthAdjustmentKbit, "bandwidth");
}

// Input that is not a Settings document makes parse return false and leaves the defaults
// untouched.
void TestStorage::settingsThatAreNotSettingsChangeNothing_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("truncated") << QByteArray("<Settings><PortTCP>2000</Port");
    QTest::newRow("other root") << QByteArray("<Config><PortTCP>2000</PortTCP></Config>");
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe<", 4);
}

void TestStorage::settingsThatAreNotSettingsChangeNothing()
{
    QFETCH(QByteArray, xml);
    ServerConfig config;
    QVERIFY(!config.parse(xml));
    QCOMPARE(config.portTcp, 54210);
    QVERIFY(config.allowRemoteAccess);
}

void TestStorage::settingsFileText()
{
    ServerConfig config;
    // The bandwidth written comes from the argument, not from the config field. With an empty
    // hash, no AccessHash element is written.
    QCOMPARE(config.toXml(100000), QByteArray("<Settings Version=\"" VSL_VERSION "\">\n"
                                              " <BandwidthAdjustment>100000</BandwidthAdjustment>\n"
                                              " <AllowRemoteAccess>true</AllowRemoteAccess>\n"
                                              " <PortTCP>54210</PortTCP>\n"
                                              "</Settings>\n"));
    config.accessHash = QStringLiteral("a<b");
    ServerConfig back;
    // The hash survives the round trip with its '<' escaped and restored.
    QVERIFY(back.parse(config.toXml(56)));
    QCOMPARE(back.accessHash, QStringLiteral("a<b"));
    QCOMPARE(back.bandwidthAdjustmentKbit, quint64(56));
}

void TestStorage::jobFilesLoadInCaseInsensitiveNameOrder()
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("b.xml")), "b");
    // A leading UTF-8 byte order mark is dropped, and the rest is decoded as UTF-8.
    writeFile(dir.filePath(QStringLiteral("A.xml")), "\xEF\xBB\xBF" "A\xc3\xa4");
    writeFile(dir.filePath(QStringLiteral("0007.xml")), "7");
    writeFile(dir.filePath(QStringLiteral("notes.txt")), "ignored");
    // Files without the .xml ending are not loaded. Order is by name, ignoring case.
    const QList<JobStore::Entry> entries = JobStore(dir.path()).load();
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries.at(0).fileName, QStringLiteral("0007.xml"));
    QCOMPARE(entries.at(1).fileName, QStringLiteral("A.xml"));
    QCOMPARE(entries.at(1).text, QStringLiteral("A\u00e4"));
    QCOMPARE(entries.at(2).fileName, QStringLiteral("b.xml"));
}

void TestStorage::numberedJobFilesLoadInNumberOrder()
{
    QTemporaryDir dir;
    for (const char *name : {"10000.xml", "1001.xml", "9999.xml", "0002.xml", "a.xml", "12b.xml"})
        writeFile(dir.filePath(QLatin1String(name)), name);
    QStringList order;
    for (const JobStore::Entry &entry : JobStore(dir.path()).load())
        order << entry.fileName;
    // Names made only of digits sort by their number, so 9999 comes before 10000. Other names
    // follow after them in name order.
    QCOMPARE(order, (QStringList{"0002.xml", "1001.xml", "9999.xml", "10000.xml", "12b.xml", "a.xml"}));
}

namespace {

// A new JobStore reads the folder as a fresh start would, including any recovery of an interrupted
// folder switch.
QStringList loadedTexts(const QString &jobs)
{
    QStringList texts;
    for (const JobStore::Entry &entry : JobStore(jobs).load())
        texts << entry.text;
    return texts;
}

} // namespace

void TestStorage::aCrashAtAnyStepLeavesOneCompleteSet()
{
    const QStringList before{QStringLiteral("<Job Name='a'/>"), QStringLiteral("<Job Name='b'/>"),
                             QStringLiteral("<Job Name='c'/>")};
    // One job changed, one removed, one added: a mixture would show up as a wrong list.
    const QStringList after{QStringLiteral("<Job Name='a'/>"), QStringLiteral("<Job Name='c'/>"),
                            QStringLiteral("<Job Name='d'/>"), QStringLiteral("<Job Name='e'/>")};
    bool reachedTheEnd = false;
    int stepsToTheExchange = -1;
    for (int crashAt = 0; !reachedTheEnd; ++crashAt) {
        QTemporaryDir dir;
        const QString jobs = dir.filePath(QStringLiteral("jobs"));
        {
            // Three saves leave a prior set, a backup and leftovers from earlier saves, so the run
            // below does not start from an empty folder.
            JobStore firstRun(jobs);
            firstRun.load();
            QVERIFY(firstRun.save(before));
            QVERIFY(firstRun.save(before + QStringList{QStringLiteral("<Job Name='x'/>")}));
            QVERIFY(firstRun.save(before));
        }
        writeFile(jobs + QStringLiteral("/notes.txt"), "the user's own");
        QVERIFY(QDir().mkpath(jobs + QStringLiteral("/rejected")));
        writeFile(jobs + QStringLiteral("/rejected/0009.xml"), "kept");

        JobStore run(jobs);
        QCOMPARE(run.load().size(), before.size());
        QVERIFY(run.save(before)); // the start-up backup is taken now
        int steps = 0;
        // The hook lets the first crashAt steps through and refuses the next, which stops the save
        // there as a crash would.
        run.setStepHook([&] { return steps++ < crashAt; });
        const bool saved = run.save(after);
        // steps counts hook calls, including the refused one. If a save made N calls and finished,
        // crashAt ≥ N and steps = N. That ends the loop after the first crash point the save never
        // reaches.
        reachedTheEnd = steps <= crashAt;

        const QStringList loaded = loadedTexts(jobs);
        const QByteArray where = QByteArray::number(crashAt);
        // After any stop, a fresh load sees exactly the old set or the new one, never a mixture.
        QVERIFY2(loaded == before || loaded == after, where);
        // A save that says it is done is on disk.
        QVERIFY2(!saved || loaded == after, where);
        if (loaded == after && stepsToTheExchange < 0)
            stepsToTheExchange = crashAt;
        QCOMPARE(readFile(jobs + QStringLiteral("/notes.txt")), QByteArray("the user's own"));
        QCOMPARE(readFile(jobs + QStringLiteral("/rejected/0009.xml")), QByteArray("kept"));
        // The user's own files and the rejected folder are untouched. The backup keeps the
        // start-up set, and no half-built jobs.new survives the load.
        QCOMPARE(xmlFiles(jobs + QStringLiteral("/backup")).size(), before.size());
        QVERIFY2(!QFileInfo::exists(jobs + QStringLiteral(".new")), where);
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
    // When jobs.old and jobs.new both exist, the new set is completed. When jobs exists, it wins
    // and the other folder is removed. A lone jobs.old is restored.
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
        // Each folder's single file holds the folder's suffix without its dot, or "<Job/>" for
        // jobs, so the loaded text shows which folder survived.
        const QString text = suffix.isEmpty() ? QStringLiteral("<Job/>") : suffix.mid(1);
        writeFile(jobs + suffix + QStringLiteral("/0000.xml"), text.toUtf8());
    }
    QCOMPARE(loadedTexts(jobs), QStringList{expected.isEmpty() ? QStringLiteral("<Job/>") : expected});
    QVERIFY(!QFileInfo::exists(jobs + QStringLiteral(".new")));
    QVERIFY(!QFileInfo::exists(jobs + QStringLiteral(".old")));
}

void TestStorage::aFullDiskKeepsThePreviousSet()
{
    SmallDisk disk(256);
    // The test is skipped where no small file system can be mounted.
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
    // The failed save returns false, and the previous set still loads in full.
    QVERIFY(!store.save(after));
    QCOMPARE(loadedTexts(jobs), before);

    // Room again: the same save goes through.
    disk.free();
    // Once space is freed, the same store saves the same list.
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

    JobStore store(jobs);
    // The first save of a run moves the files present at start-up into backup, replacing older
    // backup content. It writes jobs by position as 0000.xml and on, each starting with a UTF-8
    // byte order mark.
    QVERIFY(store.save({QStringLiteral("<Job Name='x'/>")}));
    QCOMPARE(xmlFiles(jobs), QStringList{QStringLiteral("0000.xml")});
    QCOMPARE(readFile(jobs + QStringLiteral("/0000.xml")), QByteArray("\xEF\xBB\xBF<Job Name='x'/>"));
    QCOMPARE(xmlFiles(jobs + QStringLiteral("/backup")), (QStringList{QStringLiteral("A.xml"), QStringLiteral("b.xml")}));

    // Later saves of the same run leave the start-up backup alone.
    QVERIFY(store.save({}));
    QCOMPARE(xmlFiles(jobs), QStringList());
    QCOMPARE(xmlFiles(jobs + QStringLiteral("/backup")), (QStringList{QStringLiteral("A.xml"), QStringLiteral("b.xml")}));

    // The next run's first save rotates again.
    JobStore nextRun(jobs);
    // A new JobStore's first save rotates again. The jobs folder held no xml files at that point,
    // so the backup becomes empty.
    QVERIFY(nextRun.save({QStringLiteral("j")}));
    QCOMPARE(xmlFiles(jobs + QStringLiteral("/backup")), QStringList());
}

void TestStorage::laterSavesWriteOnlyWhatChanged()
{
    QTemporaryDir dir;
    JobStore store(dir.path());
    QVERIFY(store.save({QStringLiteral("one"), QStringLiteral("two")}));
    const QString first = dir.filePath(QStringLiteral("0000.xml"));
    const QDateTime stamp = QFileInfo(first).lastModified();
    // Make a rewrite visible: a file written again would lose this marker.
    writeFile(first, "\xEF\xBB\xBF" "one");
    {
        QFile file(first);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(stamp.addSecs(-100), QFileDevice::FileModificationTime));
    }
    QVERIFY(store.save({QStringLiteral("one"), QStringLiteral("TWO")}));
    // The unchanged first job keeps its old time, and only the changed second file is rewritten.
    QCOMPARE(QFileInfo(first).lastModified(), stamp.addSecs(-100));
    QCOMPARE(readFile(dir.filePath(QStringLiteral("0001.xml"))), QByteArray("\xEF\xBB\xBF" "TWO"));
}

void TestStorage::rejectedFilesAreKept()
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("0000.xml")), "not a job");
    JobStore store(dir.path());
    // Keeping the same name twice leaves two files in the rejected folder. The first copy keeps
    // its name and content.
    store.keepRejected(QStringLiteral("0000.xml"));
    store.keepRejected(QStringLiteral("0000.xml"));
    QCOMPARE(QDir(store.rejectedFolder()).entryList(QDir::Files).size(), 2);
    QCOMPARE(readFile(store.rejectedFolder() + QStringLiteral("/0000.xml")), QByteArray("not a job"));
}

void TestStorage::secondInstanceIsRefused()
{
    QTemporaryDir dir;
    const QString path = DataPaths::lockFile(dir.path());
    {
        // The lock is held until first leaves this block. After that, a new InstanceLock can
        // acquire the same path.
        InstanceLock first;
        QVERIFY(first.acquire(path));
        InstanceLock second;
        QVERIFY(!second.acquire(path));
        QVERIFY(!second.errorString().isEmpty());
    }
    InstanceLock again;
    QVERIFY(again.acquire(path));
}

void TestStorage::dataFolderFromEnvironment()
{
    QTemporaryDir dir;
    // The path is cleaned, so "/x/.." disappears. VSLPRO_RUNTIME_DIR is taken as given.
    qputenv("VSLPRO_DATA_DIR", dir.path().toUtf8() + "/x/../data");
    QCOMPARE(DataPaths::dataFolder(), dir.path() + QStringLiteral("/data"));
    qunsetenv("VSLPRO_DATA_DIR");
    qputenv("VSLPRO_RUNTIME_DIR", dir.path().toUtf8());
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
    // The first entry of a colon list in RUNTIME_DIRECTORY is used. A relative entry is ignored,
    // and VSLPRO_RUNTIME_DIR takes precedence over it.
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
    // XDG_RUNTIME_DIR is pointed at a temporary folder so the default is known, and restored
    // afterwards. Variables set to an empty value count as absent.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(userRuntime.path()));
    qputenv("VSLPRO_RUNTIME_DIR", QFile::encodeName(explicitFolder));
    qputenv("RUNTIME_DIRECTORY", QFile::encodeName(fromSystemd));
    const QString folder = DataPaths::runtimeFolder();
    qunsetenv("VSLPRO_RUNTIME_DIR");
    qunsetenv("RUNTIME_DIRECTORY");
    qputenv("XDG_RUNTIME_DIR", userRuntimeBefore);
    if (expected == QLatin1String("default"))
        expected = ::geteuid() == 0 ? QStringLiteral("/run/vslpro") : userRuntime.path();
    QCOMPARE(folder, expected);
}

QTEST_GUILESS_MAIN(TestStorage)
#include "TestStorage.moc"
