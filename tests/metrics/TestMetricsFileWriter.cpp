/*
 * Checks MetricsFileWriter on a folder others can also write to. It tests three things: that
 * symbolic links placed at the target or at the temporary name from temporaryPath are replaced and
 * never written through, that the written file gets mode 0644 whatever the process umask is, and
 * that each distinct failure is logged once, with a single line when writing works again. init
 * gives every test a fresh temporary folder and an empty event log, so paths and log counts never
 * carry over between tests.
 */
#include "base/EventLog.h"
#include "metrics/MetricsFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Returns an empty array when the file cannot be opened, so a missing victim compares unequal to
// its known contents.
QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Counts today's event log lines containing the text; init clears the log, so the count covers
// only the current test.
int logLinesWith(const QString &text)
{
    return int(EventLog::instance().todayLines().filter(text).size());
}

} // namespace

// The service writes as root into a folder others may write to as well: nothing planted
// there may make it write elsewhere, and a folder that is not there is told once.
class TestMetricsFileWriter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void plantedLinksAreNeverFollowed_data();
    void plantedLinksAreNeverFollowed();
    void readableByAllWhateverTheUmask();
    void problemsAreLoggedOnce();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestMetricsFileWriter::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    EventLog::instance().clear();
}

// Each row places a link to the victim at one or both of the names the writer uses before the
// write.
void TestMetricsFileWriter::plantedLinksAreNeverFollowed_data()
{
    QTest::addColumn<bool>("atTemporaryName");
    QTest::addColumn<bool>("atTarget");
    QTest::newRow("at the temporary name") << true << false;
    QTest::newRow("in the target's place") << false << true;
    QTest::newRow("both") << true << true;
}

void TestMetricsFileWriter::plantedLinksAreNeverFollowed()
{
    QFETCH(bool, atTemporaryName);
    QFETCH(bool, atTarget);
    // The victim holds known bytes: if the writer wrote through a link, they would change and the
    // comparison below would fail.
    const QString victim = m_dir->filePath(QStringLiteral("victim"));
    const QString target = m_dir->filePath(QStringLiteral("vestrel.prom"));
    QFile file(victim);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("precious\n");
    file.close();
    if (atTemporaryName)
        QVERIFY(QFile::link(victim, MetricsFileWriter::temporaryPath(target)));
    if (atTarget)
        QVERIFY(QFile::link(victim, target));

    MetricsFileWriter writer;
    // The write must still succeed with the links there, so a link is replaced rather than making
    // the write give up.
    QVERIFY2(writer.write(target, "vestrel_up 1\n"), qPrintable(writer.problem()));
    QCOMPARE(read(victim), QByteArray("precious\n"));
    QVERIFY(!QFileInfo(target).isSymLink());
    QCOMPARE(read(target), QByteArray("vestrel_up 1\n"));
    // exists follows links, so the next check is needed as well: neither a file nor a dangling
    // link may remain at the temporary name.
    QVERIFY(!QFileInfo::exists(MetricsFileWriter::temporaryPath(target)));
    QVERIFY(!QFileInfo(MetricsFileWriter::temporaryPath(target)).isSymLink());
    // The temporary name is a hidden file in the target's own folder, so "vestrel.prom" pairs with
    // ".vestrel.prom.tmp".
    QVERIFY(MetricsFileWriter::temporaryPath(target).endsWith(QLatin1String("/.vestrel.prom.tmp")));
}

void TestMetricsFileWriter::readableByAllWhateverTheUmask()
{
    // Under umask 077 a plainly created file would be 0600, so expecting 0644 shows the writer
    // sets the mode itself; the umask is restored before any check can end the test.
    const mode_t before = ::umask(077);
    MetricsFileWriter writer;
    const QString target = m_dir->filePath(QStringLiteral("vestrel.prom"));
    const bool written = writer.write(target, "x 1\n");
    ::umask(before);
    QVERIFY(written);
    struct stat info
    {
    };
    // lstat reads the entry itself, so a link at the target would not lend it another file's mode.
    QCOMPARE(::lstat(QFile::encodeName(target).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0644));
}

void TestMetricsFileWriter::problemsAreLoggedOnce()
{
    MetricsFileWriter writer;
    const QString folder = m_dir->filePath(QStringLiteral("textfile"));
    const QString target = folder + QLatin1String("/vestrel.prom");
    // Three failed writes, as three minutes would bring, against a missing folder must leave only
    // one log line.
    for (int minute = 0; minute < 3; ++minute)
        QVERIFY(!writer.write(target, "x 1\n"));
    QVERIFY2(writer.problem().contains(QLatin1String("does not exist")), qPrintable(writer.problem()));
    QCOMPARE(logLinesWith(QStringLiteral("Could not write the metrics file")), 1);

    // A different problem is told anew; its repetitions are not.
    QVERIFY(QDir().mkpath(target));
    // The target is now a directory, a different problem, so it is logged anew: two lines in all,
    // not one per attempt.
    for (int minute = 0; minute < 2; ++minute)
        QVERIFY(!writer.write(target, "x 1\n"));
    QCOMPARE(logLinesWith(QStringLiteral("Could not write the metrics file")), 2);
    QVERIFY(!QFileInfo::exists(MetricsFileWriter::temporaryPath(target)));

    QVERIFY(QDir(target).removeRecursively());
    // With the obstacle gone, two writes succeed but "is written again" appears once, and
    // problem() is cleared.
    for (int minute = 0; minute < 2; ++minute)
        QVERIFY(writer.write(target, "x 1\n"));
    QCOMPARE(logLinesWith(QStringLiteral("is written again")), 1);
    QCOMPARE(writer.problem(), QString());

    // A relative path is refused, and nothing is created in the working directory.
    QVERIFY(!writer.write(QStringLiteral("relative.prom"), "x 1\n"));
    QVERIFY(!QFileInfo::exists(QStringLiteral("relative.prom")));
}

QTEST_GUILESS_MAIN(TestMetricsFileWriter)
#include "TestMetricsFileWriter.moc"
