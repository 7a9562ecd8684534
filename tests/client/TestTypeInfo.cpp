/*
 * Checks TypeInfo's two lists of kinds, triggers and tasks. It checks their keys, shown names and
 * page names in order, looking up one entry by key, that each icon file exists and draws, and that
 * the names go through translation under the context TypeInfo. Each test builds its own TypeInfo
 * and reads it only through triggers(), tasks(), triggerEntry(), taskEntry() and the static
 * icon().
 */
#include "items/TypeInfo.h"

#include <QFile>
#include <QTest>
#include <QTranslator>

namespace {

// Marks every text it translates with its context, so a test sees which context a text
// was looked up in.
class ContextTranslator : public QTranslator
{
public:
    // Returns "context:text" for any text, ignoring the disambiguation and the count, so
    // TypeInfo's "CPU usage" comes back as "TypeInfo:CPU usage".
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        return QStringLiteral("%1:%2").arg(QLatin1String(context), QString::fromUtf8(sourceText));
    }
    // Reports that it holds translations, so it counts as a translator with content.
    bool isEmpty() const override { return false; }
};

} // namespace

// The catalogue of kinds: order, names, pages and pictures, and the look-up by key.
class TestTypeInfo : public QObject
{
    Q_OBJECT

private slots:
    void catalogue_data();
    void catalogue();
    void lookUp_data();
    void lookUp();
    void picturesExistAndDraw();
    void namesAreTranslatedInTheirContext();
};

void TestTypeInfo::catalogue_data()
{
    QTest::addColumn<bool>("triggers");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("pages");

    // Several kinds share a page: the four usage triggers use Usage, Restart and Shutdown use
    // EndSession, and Hibernate and Standby use NoSettings.
    QTest::newRow("triggers") << true << QStringList{"Countdown", "ScheduleTime", "CpuUsage",    "DiskUsage",
                                                     "MemUsage",  "NetUsage",     "ProcessState"}
                              << QStringList{"Countdown",    "Schedule time", "CPU usage",    "Disk usage",
                                             "Memory usage", "Network usage", "Process State"}
                              << QStringList{"Countdown", "ScheduleTime", "Usage",       "Usage",
                                             "Usage",     "Usage",        "ProcessState"};
    QTest::newRow("tasks")
        << false << QStringList{"RunProgram", "EndProcess", "Restart", "Shutdown", "Hibernate", "Standby", "WakeUp"}
        << QStringList{"Run program", "End process", "Restart", "Shutdown", "Hibernate", "Standby", "Wake up Computer"}
        << QStringList{"RunProgram", "EndProcess", "EndSession", "EndSession", "NoSettings", "NoSettings", "WakeUp"};
}

void TestTypeInfo::catalogue()
{
    QFETCH(bool, triggers);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, names);
    QFETCH(QStringList, pages);

    const TypeInfo info;
    // Each list is compared whole, so the order of the entries is checked along with their
    // contents.
    const QList<TypeEntry> &entries = triggers ? info.triggers() : info.tasks();
    QStringList gotKeys, gotNames, gotPages;
    for (const TypeEntry &entry : entries) {
        gotKeys << entry.key;
        gotNames << entry.name;
        gotPages << entry.pageName();
    }
    QCOMPARE(gotKeys, keys);
    QCOMPARE(gotNames, names);
    QCOMPARE(gotPages, pages);
}

void TestTypeInfo::lookUp_data()
{
    QTest::addColumn<bool>("trigger");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");

    QTest::newRow("trigger") << true << "NetUsage"
                             << "Network usage";
    QTest::newRow("task") << false << "WakeUp"
                          << "Wake up Computer";
    // Look-up is exact: a lower-case key, a key from the other list, an empty key and a key with a
    // leading blank all find nothing.
    QTest::newRow("case counts") << true << "countdown" << QString();
    QTest::newRow("task key in trigger list") << true << "Shutdown" << QString();
    QTest::newRow("trigger key in task list") << false << "Countdown" << QString();
    QTest::newRow("empty") << false << QString() << QString();
    QTest::newRow("blank around key") << false << " Standby" << QString();
}

void TestTypeInfo::lookUp()
{
    QFETCH(bool, trigger);
    QFETCH(QString, key);
    QFETCH(QString, name);

    const TypeInfo info;
    const TypeEntry entry = trigger ? info.triggerEntry(key) : info.taskEntry(key);
    QCOMPARE(entry.name, name);
    if (name.isEmpty()) {
        // Not found: four empty strings, nothing a dialog could show a page for.
        QVERIFY(entry.key.isEmpty() && entry.icon.isEmpty() && entry.page.isEmpty());
        // An empty icon path gives a null icon.
        QVERIFY(TypeInfo::icon(entry.icon).isNull());
    } else {
        QCOMPARE(entry.key, key);
    }
}

void TestTypeInfo::picturesExistAndDraw()
{
    const TypeInfo info;
    QList<TypeEntry> all = info.triggers();
    all += info.tasks();
    for (const TypeEntry &entry : std::as_const(all)) {
        QVERIFY2(QFile::exists(entry.icon), qPrintable(entry.icon));
        // Drawing at 24 x 24 must give a non-null pixmap, which a missing or unreadable picture
        // would not give.
        QVERIFY2(!TypeInfo::icon(entry.icon).pixmap(24, 24).isNull(), qPrintable(entry.icon));
    }
    // The two ways of sleeping share their picture.
    QCOMPARE(info.taskEntry("Hibernate").icon, info.taskEntry("Standby").icon);
}

void TestTypeInfo::namesAreTranslatedInTheirContext()
{
    ContextTranslator translator;
    // The translator is installed only while the TypeInfo is built and is removed before any
    // look-up. The prefixed names therefore show that the translation was done when the TypeInfo
    // was constructed, and was kept.
    QCoreApplication::installTranslator(&translator);
    const TypeInfo info;
    QCoreApplication::removeTranslator(&translator);

    QCOMPARE(info.triggerEntry("CpuUsage").name, QStringLiteral("TypeInfo:CPU usage"));
    QCOMPARE(info.taskEntry("RunProgram").name, QStringLiteral("TypeInfo:Run program"));
    // Keys and pages are names the program uses, never translated.
    QCOMPARE(info.taskEntry("RunProgram").key, QStringLiteral("RunProgram"));
    QCOMPARE(info.triggerEntry("CpuUsage").page, QStringLiteral("Usage"));
}

QTEST_MAIN(TestTypeInfo)
#include "TestTypeInfo.moc"
