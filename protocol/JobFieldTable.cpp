/*
 * Builds the tables of job-document fields that JobFieldTable hands out, and the lookups over
 * them. Small helpers make Field values of one type each with the default or a given range.
 * Per-kind lists come from triggerOwnFields and taskOwnFields, and triggerFields and taskFields
 * join them to the common list only after checking the kind against triggerKinds or taskKinds.
 * Lists every kind shares are function-local statics, built on first call and returned by
 * reference. find and names work on any list, and nearest proposes a known name for a misspelt one
 * by edit distance.
 */
#include "protocol/JobFieldTable.h"

#include <algorithm>

namespace {

using Field = JobFieldTable::Field;
using Type = JobFieldTable::Type;
using Outside = JobFieldTable::Outside;

// The top of an int as a qint64, the type of Field::high, so count() can take it as its upper
// bound.
constexpr qint64 IntMax = std::numeric_limits<int>::max();

Field text(const char *name)
{
    return {QLatin1String(name), Type::Text};
}

Field boolean(const char *name)
{
    return {QLatin1String(name), Type::Bool};
}

Field moment(const char *name)
{
    return {QLatin1String(name), Type::DateTime};
}

Field integer(const char *name)
{
    return {QLatin1String(name), Type::Int};
}

// A non-negative int field, 0 to IntMax. A negative value is an error by default; Outside::Works
// makes it only a warning, as Delay asks.
Field count(const char *name, Outside outside = Outside::Useless)
{
    return {QLatin1String(name), Type::Int, 0, IntMax, outside};
}

// An Int field valid from 0 to high, with meaning as the text a message gives for its values. For
// example, choice("Mode", 1, Works, ...) accepts 0 and 1 and only warns on 2.
Field choice(const char *name, qint64 high, Outside outside, const char *meaning)
{
    return {QLatin1String(name), Type::Int, 0, high, outside, QLatin1String(meaning)};
}

Field unit(const char *name)
{
    return {QLatin1String(name), Type::TimeUnit};
}

// The fields that the four usage trigger kinds share. They are built once, and triggerOwnFields
// returns a copy of them.
const QList<Field> &usageFields()
{
    static const QList<Field> fields{
        {QLatin1String("ThresholdMark"), Type::Int, 0, 100, Outside::Useless, QLatin1String("a percentage")},
        choice("ThresholdSide", 1, Outside::Useless, "0 above the mark, 1 below it"),
        count("TimeValue"),
        unit("TimeUnit"),
    };
    return fields;
}

// The fields of each kind beyond the common ones.
QList<Field> triggerOwnFields(const QString &kind)
{
    // Kinds match exactly, letter case included; an unknown kind falls through to the empty list
    // at the end.
    if (kind == QLatin1String("Countdown"))
        return {count("Days"), count("Hours"), count("Minutes"), count("Seconds")};
    if (kind == QLatin1String("ScheduleTime"))
        return {choice("Mode", 1, Outside::Works, "0 weekly, 1 one time"),
                {QLatin1String("Time"), Type::Time},
                {QLatin1String("Date"), Type::Date},
                boolean("TriggerMissed"),
                boolean("Day1"),
                boolean("Day2"),
                boolean("Day3"),
                boolean("Day4"),
                boolean("Day5"),
                boolean("Day6"),
                boolean("Day7")};
    if (kind == QLatin1String("CpuUsage") || kind == QLatin1String("MemUsage") || kind == QLatin1String("DiskUsage") ||
        kind == QLatin1String("NetUsage"))
        return usageFields();
    if (kind == QLatin1String("ProcessState"))
        return {text("Process"), choice("Condition", 1, Outside::Works, "0 running, 1 not running"),
                boolean("OneSuffice")};
    return {};
}

QList<Field> taskOwnFields(const QString &kind)
{
    if (kind == QLatin1String("RunProgram"))
        return {text("Path"),
                text("Args"),
                text("WDir"),
                // What a program can exit with; any other value never counts as success.
                {QLatin1String("RetS"), Type::Int, 0, 255, Outside::Useless, QLatin1String("an exit code")},
                text("RunAs"),
                count("TimeLimitValue"),
                unit("TimeLimitUnit")};
    // Shutdown and Restart share one Delay whose negative values draw only a warning.
    if (kind == QLatin1String("Shutdown") || kind == QLatin1String("Restart"))
        return {count("Delay", Outside::Works)};
    if (kind == QLatin1String("WakeUp"))
        return {{QLatin1String("WakeUpTime"), Type::Time}};
    if (kind == QLatin1String("EndProcess"))
        return {text("ProcessName")};
    // Standby and Hibernate, though listed by taskKinds, reach this line, so they have only the
    // common task fields.
    return {};
}

} // namespace

// triggerFields accepts only these names, so a kind that triggerOwnFields knows but this list
// lacks gets no fields at all.
QStringList JobFieldTable::triggerKinds()
{
    return {QStringLiteral("Countdown"),   QStringLiteral("ScheduleTime"), QStringLiteral("CpuUsage"),
            QStringLiteral("MemUsage"),    QStringLiteral("DiskUsage"),    QStringLiteral("NetUsage"),
            QStringLiteral("ProcessState")};
}

QStringList JobFieldTable::taskKinds()
{
    return {QStringLiteral("RunProgram"), QStringLiteral("EndProcess"), QStringLiteral("Shutdown"),
            QStringLiteral("Restart"),    QStringLiteral("Standby"),    QStringLiteral("Hibernate"),
            QStringLiteral("WakeUp")};
}

const QList<Field> &JobFieldTable::mainFields()
{
    // OnFailure names a program run when a use of one of its tasks fails, with OnFailureArgs;
    // NotifyOnFailure (on when missing) asks a connected client to tell its user.
    static const QList<Field> fields{boolean("Enabled"), boolean("RunTasksInOrder"), boolean("NotifyOnFailure"),
                                     text("OnFailure"), text("OnFailureArgs")};
    return fields;
}

const QList<Field> &JobFieldTable::statsFields()
{
    static const QList<Field> fields{moment("LastRun"), integer("LastResult")};
    return fields;
}

// triggerFields puts these ahead of each kind's own fields.
const QList<Field> &JobFieldTable::triggerCommonFields()
{
    // A negative NumUsesLeft means "take NumUsesSet".
    static const QList<Field> fields{boolean("Enabled"),         moment("Start"),         moment("Expire"),
                                     moment("LastTriggerEvent"), boolean("UnlimitedUse"), integer("NumUsesLeft"),
                                     count("NumUsesSet"),        count("ReUseTimeValue"), unit("ReUseTimeUnit")};
    return fields;
}

const QList<Field> &JobFieldTable::taskCommonFields()
{
    static const QList<Field> fields{boolean("Enabled"),      moment("Begin"),         moment("Expire"),
                                     boolean("UnlimitedUse"), integer("NumUsesLeft"),  count("NumUsesSet"),
                                     moment("LastUse"),       integer("LastExitCode"), boolean("LastUseSuccess")};
    return fields;
}

QList<Field> JobFieldTable::triggerFields(const QString &kind)
{
    // Without this check an unknown kind would still get the common fields, since triggerOwnFields
    // returns an empty list for it.
    if (!triggerKinds().contains(kind))
        return {};
    return triggerCommonFields() + triggerOwnFields(kind);
}

QList<Field> JobFieldTable::taskFields(const QString &kind)
{
    if (!taskKinds().contains(kind))
        return {};
    return taskCommonFields() + taskOwnFields(kind);
}

// Linear search that returns the first match, comparing letter case exactly. The pointer points
// into fields, so the list must outlive it; a temporary from triggerFields would leave it
// dangling.
const Field *JobFieldTable::find(const QList<Field> &fields, QStringView name)
{
    const auto it =
        std::find_if(fields.cbegin(), fields.cend(), [&](const Field &field) { return field.name == name; });
    return it != fields.cend() ? &*it : nullptr;
}

QStringList JobFieldTable::names(const QList<Field> &fields)
{
    QStringList result;
    for (const Field &field : fields)
        result << field.name;
    return result;
}

QString JobFieldTable::nearest(const QString &word, const QStringList &candidates)
{
    // Edits (insert, delete, replace, swap two neighbours) between the lower-case forms.
    const auto distance = [](const QString &a, const QString &b) {
        // d[i][j] holds the distance between the first i characters of a and the first j of b. For
        // example, "ab" against "ba" fills a 3 by 3 table and ends at 1.
        const qsizetype n = a.size();
        const qsizetype m = b.size();
        QList<QList<int>> d(n + 1, QList<int>(m + 1, 0));
        // Turning i characters into none takes i deletions, and turning none into j characters
        // takes j insertions.
        for (qsizetype i = 0; i <= n; ++i)
            d[i][0] = int(i);
        for (qsizetype j = 0; j <= m; ++j)
            d[0][j] = int(j);
        for (qsizetype i = 1; i <= n; ++i) {
            for (qsizetype j = 1; j <= m; ++j) {
                const int cost = a.at(i - 1) == b.at(j - 1) ? 0 : 1;
                // Deleting, inserting, or replacing or keeping a character, whichever costs least.
                d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
                // Two neighbours swapped count as one edit, so "Enabeld" is one edit from
                // "Enabled", not two.
                if (i > 1 && j > 1 && a.at(i - 1) == b.at(j - 2) && a.at(i - 2) == b.at(j - 1))
                    d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
        return d[n][m];
    };
    // Field and kind names are short; a long word is no misspelling of one.
    if (word.size() > 64)
        return {};
    const QString lower = word.toLower();
    QString best;
    // Only a strictly smaller distance wins, so among equally near candidates the first one listed
    // is kept.
    int bestDistance = std::numeric_limits<int>::max();
    for (const QString &candidate : candidates) {
        const int d = distance(lower, candidate.toLower());
        if (d < bestDistance) {
            bestDistance = d;
            best = candidate;
        }
    }
    // Near enough: a third of the longer name, at least one edit and at most three.
    const qsizetype longer = std::max(word.size(), best.size());
    const int allowed = int(std::clamp<qsizetype>(longer / 3, 1, 3));
    // best stays empty only when candidates is empty, since then no distance beats the int
    // maximum.
    if (best.isEmpty() || bestDistance > allowed)
        return {};
    return best;
}
