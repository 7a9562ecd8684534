/*
 * Supplies display data for each trigger and task kind. Static tables map a kind key to a
 * translatable name, an icon resource and a page text, and the constructor turns them into
 * TypeEntry lists, translating the names each time a TypeInfo is built. Lookups scan a list in
 * order and return an empty entry for unknown keys. icon turns a resource path into a QIcon,
 * passing ThemeIcon the theme name listed for that path, and caches the result per path.
 */
#include "items/TypeInfo.h"

#include "desktop/ThemeIcon.h"

#include <QCoreApplication>
#include <QHash>

namespace {

// name holds the untranslated source text, marked for the translation tools and translated in
// build.
struct StaticEntry
{
    const char *key;
    const char *name;
    const char *icon;
    const char *page;
};

const StaticEntry TriggerKinds[] = {
    {"Countdown", QT_TRANSLATE_NOOP("TypeInfo", "Countdown"), ":/img/triggers/countdown.svg", ""},
    {"ScheduleTime", QT_TRANSLATE_NOOP("TypeInfo", "Schedule time"), ":/img/triggers/datetime.svg", ""},
    {"CpuUsage", QT_TRANSLATE_NOOP("TypeInfo", "CPU usage"), ":/img/triggers/cpu.svg", "Usage"},
    {"DiskUsage", QT_TRANSLATE_NOOP("TypeInfo", "Disk usage"), ":/img/triggers/disk.svg", "Usage"},
    {"MemUsage", QT_TRANSLATE_NOOP("TypeInfo", "Memory usage"), ":/img/triggers/mem.svg", "Usage"},
    {"NetUsage", QT_TRANSLATE_NOOP("TypeInfo", "Network usage"), ":/img/triggers/network.svg", "Usage"},
    {"ProcessState", QT_TRANSLATE_NOOP("TypeInfo", "Process State"), ":/img/triggers/process.svg", ""},
};

// Hibernate and Standby share one picture, and therefore one theme name.
const StaticEntry TaskKinds[] = {
    {"RunProgram", QT_TRANSLATE_NOOP("TypeInfo", "Run program"), ":/img/tasks/run-file.svg", ""},
    {"EndProcess", QT_TRANSLATE_NOOP("TypeInfo", "End process"), ":/img/tasks/process.svg", ""},
    {"Restart", QT_TRANSLATE_NOOP("TypeInfo", "Restart"), ":/img/tasks/restart.svg", "EndSession"},
    {"Shutdown", QT_TRANSLATE_NOOP("TypeInfo", "Shutdown"), ":/img/tasks/shutdown.svg", "EndSession"},
    {"Hibernate", QT_TRANSLATE_NOOP("TypeInfo", "Hibernate"), ":/img/tasks/standby.svg", "NoSettings"},
    {"Standby", QT_TRANSLATE_NOOP("TypeInfo", "Standby"), ":/img/tasks/standby.svg", "NoSettings"},
    {"WakeUp", QT_TRANSLATE_NOOP("TypeInfo", "Wake up Computer"), ":/img/tasks/wake-up.svg", ""},
};

// Desktop icon theme names that show the same thing as one of our pictures. Pictures
// without a fitting standard name are always our own.
struct ThemeName
{
    const char *resourcePath;
    const char *themeName;
};

// Paths missing from this table, such as the countdown or CPU pictures, get an empty theme name.
const ThemeName ThemeNames[] = {
    {":/img/triggers/datetime.svg", "x-office-calendar"}, {":/img/triggers/disk.svg", "drive-harddisk"},
    {":/img/triggers/network.svg", "network-wired"},      {":/img/tasks/run-file.svg", "system-run"},
    {":/img/tasks/restart.svg", "system-reboot"},         {":/img/tasks/shutdown.svg", "system-shutdown"},
    {":/img/tasks/standby.svg", "system-suspend"},
};

QList<TypeEntry> build(const StaticEntry *begin, const StaticEntry *end)
{
    QList<TypeEntry> entries;
    entries.reserve(end - begin);
    for (const StaticEntry *e = begin; e != end; ++e) {
        // Translation happens here, so a TypeInfo keeps the names of the language that was current
        // when it was built.
        entries.append({QString::fromLatin1(e->key), QCoreApplication::translate("TypeInfo", e->name),
                        QString::fromLatin1(e->icon), QString::fromLatin1(e->page)});
    }
    return entries;
}

TypeEntry find(const QList<TypeEntry> &entries, const QString &key)
{
    for (const TypeEntry &entry : entries) {
        if (entry.key == key)
            return entry;
    }
    // An unknown or empty key gives a default TypeEntry whose icon path is empty, so icon()
    // returns an empty QIcon for it.
    return {};
}

} // namespace

TypeInfo::TypeInfo()
    : m_triggers(build(std::begin(TriggerKinds), std::end(TriggerKinds))),
      m_tasks(build(std::begin(TaskKinds), std::end(TaskKinds)))
{
}

TypeEntry TypeInfo::triggerEntry(const QString &key) const
{
    return find(m_triggers, key);
}

TypeEntry TypeInfo::taskEntry(const QString &key) const
{
    return find(m_tasks, key);
}

QIcon TypeInfo::icon(const QString &resourcePath)
{
    if (resourcePath.isEmpty())
        return {};
    // Only ever touched from the GUI thread.
    static QHash<QString, QIcon> cache;
    const auto cached = cache.constFind(resourcePath);
    if (cached != cache.cend())
        return *cached;

    QString themeName;
    for (const ThemeName &entry : ThemeNames) {
        if (resourcePath == QLatin1String(entry.resourcePath)) {
            themeName = QString::fromLatin1(entry.themeName);
            break;
        }
    }
    // An unlisted path reaches ThemeIcon::get with an empty theme name along with its resource
    // path.
    const QIcon result = ThemeIcon::get(themeName, resourcePath);
    cache.insert(resourcePath, result);
    return result;
}
