/*
 * Checks the text of one job document and gathers findings, each with a line, a severity, a path
 * and a message. check builds a Checker whose run lets JobDocument::parse decide first whether the
 * text is a job document at all; only then does it walk the text again, from readJob through
 * readItems and readFields to checkValue, and on to the per-kind checks. Counts of triggers and
 * tasks, and of those that can fire or run, are kept in the Checker while items are read and are
 * judged only at the end of readJob. Findings are appended in walking order and stably sorted by
 * line before the report is returned.
 */
#include "protocol/JobDocumentCheck.h"

#include "common/ValueEncoding.h"
#include "protocol/CommandLine.h"
#include "protocol/JobDocument.h"
#include "protocol/JobFieldTable.h"
#include "protocol/RunTimes.h"
#include "protocol/XmlElementText.h"

#include <QFileInfo>
#include <QMap>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

using Severity = JobDocumentCheck::Severity;
using Field = JobFieldTable::Field;
using FieldType = JobFieldTable::Type;

// The PATH the service gives the programs it runs as root.
const char *const ServicePath = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

// Wraps a name in backticks, the way every message shows field, element and attribute names: Name
// gives `Name`.
QString code(QStringView name)
{
    return QLatin1Char('`') + name.toString() + QLatin1Char('`');
}

// A value as a message shows it: quoted, and cut short when long.
QString shown(const QString &value)
{
    // Values longer than this are cut: a 50-character value shows as its first 40 characters
    // followed by "...", all inside single quotes.
    constexpr qsizetype Longest = 40;
    const QString text = value.size() > Longest ? value.left(Longest) + QStringLiteral("...") : value;
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// An empty nearest name gives an empty suffix, so the message simply ends; "Enabled" gives ", did
// you mean `Enabled`?".
QString didYouMean(const QString &nearest)
{
    return nearest.isEmpty() ? QString() : QStringLiteral(", did you mean %1?").arg(code(nearest));
}

// One field element as found: its text and where it stood.
struct FieldText
{
    QString value;
    int line = 0;
};

// One Main, Stats, Trigger or Task as found, with the line of each field so that later checks can
// point at it.
struct Item
{
    bool isTrigger = true;
    QString kind;
    bool hasType = false;
    int line = 0;
    // Prefix of every finding about the item and its fields, such as "Trigger 0/Seconds".
    QString path; // "Trigger 0"
    // A field given twice keeps only its last text and line, as JobDocument keeps the last value.
    QMap<QString, FieldText> fields;

    QString value(const QString &name) const { return fields.value(name).value; }
    bool has(const QString &name) const { return fields.contains(name); }
    // A field that is not there falls back to the item's own line, so findings about an unset
    // field point at its element.
    int lineOf(const QString &name) const { return fields.contains(name) ? fields.value(name).line : line; }
    // Plain name-to-text map, the shape RunTimes::countdownPeriodMs takes.
    AttributeMap map() const
    {
        AttributeMap result;
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            result.insert(it.key(), it.value().value);
        return result;
    }
};

// Does the work for one text; check builds a fresh one per call, so the counters and report start
// empty.
class Checker
{
public:
    explicit Checker(const JobDocumentCheck::Options &options) : m_options(options) {}

    JobDocumentCheck::Report run(const QString &text)
    {
        QString why;
        // The checker never reports on a text JobDocument would not read, so the service's own
        // reader decides first.
        if (!JobDocument::parse(text, &why)) {
            QXmlStreamReader xml(text);
            while (!xml.atEnd())
                xml.readNext();
            add(xml.hasError() ? int(xml.lineNumber()) : 1, Severity::Error, QStringLiteral("Job"),
                QStringLiteral("no job document: %1").arg(why));
            return std::move(m_report);
        }
        m_report.isJobDocument = true;
        // parse has already proved the text well-formed, so this walk does not look for reader
        // errors.
        QXmlStreamReader xml(text);
        // Names are compared as written, prefix included, against the names the service knows.
        xml.setNamespaceProcessing(false);
        // Moves to the root element, which parse has proved to be Job.
        if (xml.readNextStartElement())
            readJob(xml);
        // In the order of the document; what concerns the whole job, at its top, last.
        std::stable_sort(
            m_report.findings.begin(), m_report.findings.end(),
            [](const JobDocumentCheck::Finding &a, const JobDocumentCheck::Finding &b) { return a.line < b.line; });
        return std::move(m_report);
    }

private:
    // Findings are appended in the order they are found; the stable sort in run keeps that order
    // among findings on the same line.
    void add(int line, Severity severity, const QString &path, const QString &message)
    {
        m_report.findings.append({line, severity, path, message});
    }

    // Unknown attributes are kept by nobody: the service reads only the ones it knows.
    void checkAttributes(const QXmlStreamReader &xml, const QStringList &known, const QString &owner,
                         const QString &path)
    {
        // Each attribute not in known is a warning at the line of the element, with the nearest
        // known name suggested.
        for (const QXmlStreamAttribute &attribute : xml.attributes()) {
            const QString name = attribute.qualifiedName().toString();
            if (!known.contains(name))
                add(int(xml.lineNumber()), Severity::Warning, path,
                    QStringLiteral("%1: unknown attribute of %2%3")
                        .arg(code(name), owner, didYouMean(JobFieldTable::nearest(name, known))));
        }
    }

    void readJob(QXmlStreamReader &xml)
    {
        // Whole-job findings are all placed on this line, so after sorting they come after
        // anything else found on the same line.
        const int jobLine = int(xml.lineNumber());
        const QString job = QStringLiteral("Job");
        checkAttributes(xml, {QStringLiteral("Name"), QStringLiteral("OldName")}, job, job);
        if (!xml.attributes().hasAttribute(QLatin1String("Name")))
            add(jobLine, Severity::Warning, job,
                QStringLiteral("the job has no `Name`: the service calls it '%1'").arg(JobDocument::defaultName()));

        // The only children Job may have; seen records those already read so that a second copy is
        // reported and skipped, as the service reads only the first.
        const QStringList parts{QStringLiteral("Main"), QStringLiteral("Stats"), QStringLiteral("TriggerList"),
                                QStringLiteral("TaskList")};
        QStringList seen;
        // An absent Main still goes through the checks after the loop with no fields, and its
        // findings then point at the Job line.
        Item main;
        main.line = jobLine;
        main.path = QStringLiteral("Main");
        while (xml.readNextStartElement()) {
            const QString tag = xml.qualifiedName().toString();
            const int line = int(xml.lineNumber());
            if (!parts.contains(tag)) {
                add(line, Severity::Error, job,
                    QStringLiteral("%1: unknown element of Job%2")
                        .arg(code(tag), didYouMean(JobFieldTable::nearest(tag, parts))));
                xml.skipCurrentElement();
                continue;
            }
            if (seen.contains(tag)) {
                add(line, Severity::Error, tag,
                    QStringLiteral("a second %1: the service reads only the first").arg(code(tag)));
                xml.skipCurrentElement();
                continue;
            }
            seen << tag;
            if (tag == QLatin1String("Main")) {
                main.line = line;
                readFields(xml, &JobFieldTable::mainFields(), tag, main);
            } else if (tag == QLatin1String("Stats")) {
                // Stats fields are checked for their values only; nothing later uses them.
                Item stats;
                stats.path = tag;
                readFields(xml, &JobFieldTable::statsFields(), tag, stats);
            } else {
                readItems(xml, tag == QLatin1String("TriggerList"));
            }
        }

        // These checks run after the loop because they need all of Main and the counters that
        // readItems filled.
        checkFailureProgram(main);
        if (!ValueEncoding::readBool(main.value(QStringLiteral("Enabled"))))
            add(main.lineOf(QStringLiteral("Enabled")), Severity::Warning, QStringLiteral("Main/Enabled"),
                QStringLiteral("the job is disabled: it never runs until `Enabled` in `Main` is true"));
        // The two messages are told apart by the total: two triggers that have both expired give
        // the second, an empty TriggerList the first.
        if (m_firingTriggers == 0)
            add(jobLine, Severity::Warning, job,
                m_triggers == 0 ? QStringLiteral("the job has no trigger: it runs only when started by hand")
                                : QStringLiteral("no trigger of the job can fire: it runs only when started by hand"));
        if (m_runnableTasks == 0)
            add(jobLine, Severity::Warning, job,
                m_tasks == 0 ? QStringLiteral("the job has no task: it does nothing when it runs")
                             : QStringLiteral("no task of the job can run: it does nothing when it runs"));
    }

    void readItems(QXmlStreamReader &xml, bool triggers)
    {
        const QString list = triggers ? QStringLiteral("TriggerList") : QStringLiteral("TaskList");
        const QString itemTag = triggers ? QStringLiteral("Trigger") : QStringLiteral("Task");
        const QString what = triggers ? QStringLiteral("trigger") : QStringLiteral("task");
        while (xml.readNextStartElement()) {
            const QString tag = xml.qualifiedName().toString();
            // Any child other than the list's own item tag is an error and is skipped whole.
            if (tag != itemTag) {
                add(int(xml.lineNumber()), Severity::Error, list,
                    QStringLiteral("%1: unknown element of %2%3")
                        .arg(code(tag), list, didYouMean(JobFieldTable::nearest(tag, {itemTag}))));
                xml.skipCurrentElement();
                continue;
            }
            Item item;
            item.isTrigger = triggers;
            item.line = int(xml.lineNumber());
            // The number counts every item element, including those later left out for their Type,
            // so "Task 2" is always the third Task element.
            item.path = QStringLiteral("%1 %2").arg(itemTag).arg(triggers ? m_triggers++ : m_tasks++);
            checkAttributes(xml, {QStringLiteral("Type")}, itemTag, item.path);
            // A missing Type and Type="" both leave kind empty and are reported in the same way
            // below.
            item.hasType = xml.attributes().hasAttribute(QLatin1String("Type"));
            item.kind = xml.attributes().value(QLatin1String("Type")).toString();

            const QStringList kinds = triggers ? JobFieldTable::triggerKinds() : JobFieldTable::taskKinds();
            // Tells a kind put in the wrong list from an unknown one: Type="RunProgram" inside
            // TriggerList gives "`RunProgram` is a kind of task, not of trigger".
            const QStringList others = triggers ? JobFieldTable::taskKinds() : JobFieldTable::triggerKinds();
            if (!item.hasType || item.kind.isEmpty()) {
                add(item.line, Severity::Error, item.path,
                    QStringLiteral("a %1 without `Type`: the service leaves it out (kinds: %2)")
                        .arg(what, kinds.join(u' ')));
                // An item left out still counts toward m_triggers or m_tasks but never toward the
                // firing or runnable counts.
                xml.skipCurrentElement();
                continue;
            }
            if (!kinds.contains(item.kind)) {
                const QString message =
                    others.contains(item.kind)
                        ? QStringLiteral("%1 is a kind of %2, not of %3: the service leaves it out")
                              .arg(code(item.kind), triggers ? QStringLiteral("task") : QStringLiteral("trigger"), what)
                        : QStringLiteral("%1: unknown %2 kind%3")
                              .arg(code(item.kind), what, didYouMean(JobFieldTable::nearest(item.kind, kinds)));
                add(item.line, Severity::Error, item.path, message);
                xml.skipCurrentElement();
                continue;
            }
            // A local copy of the kind's table, so the pointer handed to readFields stays valid
            // while it runs.
            const QList<Field> fields =
                triggers ? JobFieldTable::triggerFields(item.kind) : JobFieldTable::taskFields(item.kind);
            readFields(xml, &fields, item.kind, item);
            // The conditional picks which counter to raise; an item is counted only when its check
            // says it can fire or run.
            if (triggers ? checkTrigger(item) : checkTask(item))
                ++(triggers ? m_firingTriggers : m_runnableTasks);
        }
    }

    // The child elements of the current element as fields of owner, known or not.
    void readFields(QXmlStreamReader &xml, const QList<Field> *known, const QString &owner, Item &item)
    {
        // The known names, used only to suggest the nearest one for an unknown field.
        const QStringList names = JobFieldTable::names(*known);
        while (xml.readNextStartElement()) {
            const QString name = xml.qualifiedName().toString();
            const int line = int(xml.lineNumber());
            const QString value = XmlElementText::all(xml);
            const QString path = item.path + QLatin1Char('/') + name;
            // The warning comes before the insert, which then replaces the earlier text and line
            // with the last ones.
            if (item.fields.contains(name))
                add(line, Severity::Warning, path,
                    QStringLiteral("%1 is given twice: the last one counts").arg(code(name)));
            // Unknown fields are stored too, so value() and map() see everything the element held.
            item.fields.insert(name, {value, line});
            const Field *field = JobFieldTable::find(*known, name);
            // An unknown field gets no check of its value.
            if (!field) {
                add(line, Severity::Error, path,
                    QStringLiteral("%1: unknown field of %2%3")
                        .arg(code(name), owner, didYouMean(JobFieldTable::nearest(name, names))));
                continue;
            }
            checkValue(*field, value, line, path);
        }
    }

    void checkValue(const Field &field, const QString &value, int line, const QString &path)
    {
        const QString trimmed = value.trimmed();
        // A blank value is taken as unset, so it is never reported as malformed.
        if (trimmed.isEmpty())
            return; // read as false, 0 or no value, as an unset field is
        // Every finding below begins the same way, for example "`Seconds` 'abc': ".
        const QString head = code(QString(field.name)) + QLatin1Char(' ') + shown(value) + QLatin1String(": ");
        switch (field.type) {
        case FieldType::Text:
            return;
        case FieldType::Bool: {
            const QString lower = trimmed.toLower();
            // Only true, false, 1 and 0 in any case pass; anything else is reported together with
            // what readBool makes of it.
            if (lower != QLatin1String("true") && lower != QLatin1String("false") && lower != QLatin1String("1") &&
                lower != QLatin1String("0"))
                add(line, Severity::Error, path,
                    head + QStringLiteral("expected true or false (the service reads it as %1)")
                               .arg(ValueEncoding::writeBool(ValueEncoding::readBool(value))));
            return;
        }
        case FieldType::DateTime:
            if (!ValueEncoding::readDateTime(value).isValid())
                add(line, Severity::Error, path, head + QStringLiteral("expected YYYY-MM-DDTHH:MM:SS"));
            return;
        case FieldType::Time:
            if (!ValueEncoding::readTime(value).isValid())
                add(line, Severity::Error, path, head + QStringLiteral("expected HH:MM:SS"));
            return;
        case FieldType::Date:
            if (!ValueEncoding::readDate(value).isValid())
                add(line, Severity::Error, path, head + QStringLiteral("expected YYYY-MM-DD"));
            return;
        // Both read as base-10 integers below; only the range they must fall in differs.
        case FieldType::TimeUnit:
        case FieldType::Int:
            break;
        }

        bool ok = false;
        // toInt fails for non-digits and for numbers beyond int alike; trying long long tells them
        // apart, so "99999999999" is out of range while "12a" is not a number.
        const int number = trimmed.toInt(&ok, 10);
        if (!ok) {
            bool wide = false;
            trimmed.toLongLong(&wide, 10);
            add(line, Severity::Error, path,
                head + (wide ? QStringLiteral("out of range (the service reads 0)") : QStringLiteral("not a number")));
            return;
        }
        if (field.type == FieldType::TimeUnit) {
            // The unit must lie between ValueEncoding::Seconds and ValueEncoding::Hours, which the
            // message names as 0, 1 and 2.
            if (number < ValueEncoding::Seconds || number > ValueEncoding::Hours)
                add(line, Severity::Error, path,
                    head + QStringLiteral("expected 0 (seconds), 1 (minutes) or 2 (hours); the service reads seconds"));
            return;
        }
        if (number >= field.low && number <= field.high)
            return;
        // How bad a value outside the range is depends on the field: only fields marked Useless
        // give an error.
        const Severity severity =
            field.outside == JobFieldTable::Outside::Useless ? Severity::Error : Severity::Warning;
        // A range from 0 to the largest int says only that the value must not be negative; a field
        // with low 1 and high 59 holding 70 gets "expected 1 to 59" followed by its meaning.
        if (field.low == 0 && field.high == std::numeric_limits<int>::max())
            add(line, severity, path, head + QStringLiteral("must not be negative"));
        else
            add(line, severity, path,
                head + QStringLiteral("expected %1 to %2 (%3)").arg(field.low).arg(field.high).arg(field.meaning));
    }

    // Uses as the service counts them: a negative NumUsesLeft takes NumUsesSet.
    static bool hasUses(const Item &item)
    {
        // UnlimitedUse wins; otherwise NumUsesLeft -1 with NumUsesSet 3 counts as 3 uses, and 0
        // with anything else counts as none.
        if (ValueEncoding::readBool(item.value(QStringLiteral("UnlimitedUse"))))
            return true;
        int uses = ValueEncoding::readInt(item.value(QStringLiteral("NumUsesLeft")));
        if (uses < 0)
            uses = ValueEncoding::readInt(item.value(QStringLiteral("NumUsesSet")));
        return uses > 0;
    }

    bool usesAndExpiry(const Item &item, const QString &expireField, const QString &what)
    {
        // A disabled item gets no finding here, but starting from Enabled keeps it from counting
        // as one that can fire or run.
        bool usable = ValueEncoding::readBool(item.value(QStringLiteral("Enabled")));
        // A one-time schedule, a ScheduleTime with Mode 1, is not judged by its uses.
        const bool oneTime = item.kind == QLatin1String("ScheduleTime") &&
                             ValueEncoding::readInt(item.value(QStringLiteral("Mode"))) == 1;
        if (!oneTime && !hasUses(item)) {
            add(item.lineOf(QStringLiteral("NumUsesLeft")), Severity::Warning, item.path,
                QStringLiteral("the %1 has no uses left: set `NumUsesLeft`, or `UnlimitedUse` to true").arg(what));
            usable = false;
        }
        const QDateTime expire = ValueEncoding::readDateTime(item.value(expireField));
        // Judged only when both instants read as valid, and only an expiry strictly before now has
        // passed.
        if (m_options.now.isValid() && expire.isValid() && expire < m_options.now) {
            add(item.lineOf(expireField), Severity::Warning, item.path + QLatin1Char('/') + expireField,
                QStringLiteral("%1 %2 has passed: the %3 no longer %4")
                    .arg(code(expireField), shown(item.value(expireField)), what,
                         item.isTrigger ? QStringLiteral("fires") : QStringLiteral("runs")));
            usable = false;
        }
        return usable;
    }

    // Whether the trigger can ever fire.
    bool checkTrigger(const Item &item)
    {
        // Starts from enabled, uses and expiry; the kind checks below can only clear it, and some
        // of them only warn.
        bool fires = usesAndExpiry(item, QStringLiteral("Expire"), QStringLiteral("trigger"));
        const QString &kind = item.kind;
        if (kind == QLatin1String("Countdown")) {
            // A zero countdown is warned about but still counts as firing.
            if (RunTimes::countdownPeriodMs(item.map()) == 0)
                add(item.line, Severity::Warning, item.path,
                    QStringLiteral("a countdown of 0: it fires at once and then after every pause between re-use, "
                                   "at most four times a second"));
        } else if (kind == QLatin1String("ScheduleTime")) {
            const QTime time = ValueEncoding::readTime(item.value(QStringLiteral("Time")));
            const bool weekly = ValueEncoding::readInt(item.value(QStringLiteral("Mode"))) == 0;
            const QDate date = ValueEncoding::readDate(item.value(QStringLiteral("Date")));
            // A missing or blank Time is an error; an unreadable one was already reported by
            // checkValue, so it only stops the trigger from counting.
            if (!item.has(QStringLiteral("Time")) || item.value(QStringLiteral("Time")).trimmed().isEmpty()) {
                add(item.line, Severity::Error, item.path, QStringLiteral("no `Time`: the schedule never fires"));
                fires = false;
            } else if (!time.isValid()) {
                fires = false;
            }
            // Any Mode other than 0 counts as one-time here and needs a Date.
            if (!weekly &&
                (!item.has(QStringLiteral("Date")) || item.value(QStringLiteral("Date")).trimmed().isEmpty())) {
                add(item.line, Severity::Error, item.path,
                    QStringLiteral("no `Date`: a one-time schedule (`Mode` 1) never fires"));
                fires = false;
            } else if (!weekly && !date.isValid()) {
                fires = false;
            } else if (!weekly && time.isValid() && m_options.now.isValid() &&
                       ValueEncoding::localDateTime(date, time) < m_options.now &&
                       !ValueEncoding::readBool(item.value(QStringLiteral("TriggerMissed")))) {
                add(item.lineOf(QStringLiteral("Date")), Severity::Warning, item.path,
                    QStringLiteral("the one-time moment %1 %2 has passed: the trigger never fires")
                        .arg(item.value(QStringLiteral("Date")).trimmed(),
                             item.value(QStringLiteral("Time")).trimmed()));
                fires = false;
            }
        } else if (kind == QLatin1String("ProcessState")) {
            // Empty parts are dropped, so "" and "///" both name no program; this is only a
            // warning and the trigger still counts.
            if (item.value(QStringLiteral("Process")).split(u'/', Qt::SkipEmptyParts).isEmpty())
                add(item.lineOf(QStringLiteral("Process")), Severity::Warning, item.path,
                    QStringLiteral("`Process` names no program: the trigger fires at every check"));
        } else {
            // Every other trigger kind is judged by its threshold: ThresholdSide 0 with
            // ThresholdMark 100 or more, or side 1 with a mark of 0 or less, can never be met.
            const int mark = ValueEncoding::readInt(item.value(QStringLiteral("ThresholdMark")));
            const int side = ValueEncoding::readInt(item.value(QStringLiteral("ThresholdSide")));
            if ((side == 0 && mark >= 100) || (side == 1 && mark <= 0)) {
                add(item.lineOf(QStringLiteral("ThresholdMark")), Severity::Warning, item.path,
                    QStringLiteral("usage is never %1: the trigger never fires")
                        .arg(side == 0 ? QStringLiteral("above 100 %") : QStringLiteral("below 0 %")));
                fires = false;
            }
        }
        return fires;
    }

    // Whether the task can ever run.
    bool checkTask(const Item &item)
    {
        bool runs = usesAndExpiry(item, QStringLiteral("Expire"), QStringLiteral("task"));
        const QString &kind = item.kind;
        // checkProgram is called first, so its findings appear even when the task has no uses left
        // or has expired.
        if (kind == QLatin1String("RunProgram"))
            return checkProgram(item) && runs;
        if (kind == QLatin1String("WakeUp") && item.value(QStringLiteral("WakeUpTime")).trimmed().isEmpty()) {
            add(item.line, Severity::Error, item.path, QStringLiteral("no `WakeUpTime`: the task cannot set an alarm"));
            runs = false;
        } else if (kind == QLatin1String("EndProcess") &&
                   item.value(QStringLiteral("ProcessName")).split(u'/', Qt::SkipEmptyParts).isEmpty()) {
            add(item.lineOf(QStringLiteral("ProcessName")), Severity::Warning, item.path,
                QStringLiteral("`ProcessName` names no program: the task ends nothing"));
        }
        return runs;
    }

    // A program this machine does not have may still be on the one the job is meant for:
    // a warning, for either field that names one.
    void warnIfMissing(int line, const QString &path, const QString &field, const QString &program)
    {
        // Without programExists nothing is looked for; with it, only a program it reports missing
        // gives a finding.
        if (!m_options.programExists || m_options.programExists(program))
            return;
        // The wording follows how the program would be found: a name with a slash is a path, a
        // bare name is looked up on the PATH.
        const QString where = program.contains(u'/') ? QStringLiteral("on this machine")
                                                     : QStringLiteral("on the PATH of this machine");
        add(line, Severity::Warning, path,
            QStringLiteral("%1 %2: no such program %3").arg(code(field), shown(program), where));
    }

    // The program a job runs when a use fails follows a RunProgram task's rules, without a
    // folder of its own to be relative to.
    void checkFailureProgram(const Item &main)
    {
        // OnFailure findings never change whether the job counts as having a trigger or task.
        const QString program = CommandLine::unquote(main.value(QStringLiteral("OnFailure")));
        if (program.isEmpty()) {
            if (!main.value(QStringLiteral("OnFailureArgs")).trimmed().isEmpty())
                add(main.lineOf(QStringLiteral("OnFailureArgs")), Severity::Warning,
                    QStringLiteral("Main/OnFailureArgs"),
                    QStringLiteral("`OnFailureArgs` without `OnFailure`: no program gets them"));
            return;
        }
        const int line = main.lineOf(QStringLiteral("OnFailure"));
        const QString path = QStringLiteral("Main/OnFailure");
        // A name with a slash that does not start with one is relative; a bare name is left to the
        // PATH lookup in warnIfMissing.
        if (program.contains(u'/') && !program.startsWith(u'/')) {
            add(line, Severity::Error, path,
                QStringLiteral("`OnFailure` %1: a relative path; the service needs the full path").arg(shown(program)));
            return;
        }
        warnIfMissing(line, path, QStringLiteral("OnFailure"), program);
    }

    // Returns whether the task can run; a missing program only warns and leaves that unchanged.
    bool checkProgram(const Item &item)
    {
        const QString program = CommandLine::unquote(item.value(QStringLiteral("Path")));
        const QString folder = CommandLine::unquote(item.value(QStringLiteral("WDir")));
        // A blank RunAs means the service's own account, which gives a relative Path no home
        // folder to be relative to.
        const bool ownAccount = item.value(QStringLiteral("RunAs")).trimmed().isEmpty();
        const QString pathField = item.path + QStringLiteral("/Path");
        const int pathLine = item.lineOf(QStringLiteral("Path"));
        bool runs = true;
        // A relative WDir is an error, but Path is still checked so both findings appear.
        if (!folder.isEmpty() && !folder.startsWith(u'/')) {
            add(item.lineOf(QStringLiteral("WDir")), Severity::Error, item.path + QStringLiteral("/WDir"),
                QStringLiteral("`WDir` %1: a relative folder; the service needs the full path").arg(shown(folder)));
            runs = false;
        }
        if (program.isEmpty()) {
            add(pathLine, Severity::Error, pathField, QStringLiteral("no program to run: `Path` is empty"));
            return false;
        }
        const bool bare = !program.contains(u'/');
        // A relative Path is accepted once WDir or RunAs is given: "bin/tool" with WDir "/opt"
        // runs, and it is not looked for, since the folder it depends on is on the target machine.
        if (!bare && !program.startsWith(u'/')) {
            // Relative to WDir, or to the home of RunAs, both of which the writer chose; else
            // to wherever the service happens to run.
            if (folder.isEmpty() && ownAccount) {
                add(pathLine, Severity::Error, pathField,
                    QStringLiteral("`Path` %1: a relative path, which the service would look for in its own "
                                   "working folder; give the full path, or a `WDir`")
                        .arg(shown(program)));
                return false;
            }
            return runs;
        }
        warnIfMissing(pathLine, pathField, QStringLiteral("Path"), program);
        return runs;
    }

    // Refers to the caller's options, which outlive the Checker because check builds it only for
    // the call.
    const JobDocumentCheck::Options &m_options;
    JobDocumentCheck::Report m_report;
    // Every trigger and task element seen, including those left out for their Type; they number
    // the paths and choose between the whole-job messages.
    int m_triggers = 0;
    int m_tasks = 0;
    // Only items whose kind check found they can fire or run; zero gives the whole-job warnings.
    int m_firingTriggers = 0;
    int m_runnableTasks = 0;
};

} // namespace

// errors() and warnings() are this count for one severity.
int JobDocumentCheck::Report::count(Severity severity) const
{
    return int(std::count_if(findings.cbegin(), findings.cend(),
                             [severity](const Finding &finding) { return finding.severity == severity; }));
}

JobDocumentCheck::Report JobDocumentCheck::check(const QString &text, const Options &options)
{
    return Checker(options).run(text);
}

bool JobDocumentCheck::existsOnThisMachine(const QString &program)
{
    // A name with a slash is checked as given; QFileInfo resolves a relative one against the
    // current folder.
    if (program.contains(u'/')) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable();
    }
    // Folders are tried in ServicePath order and the first executable file found wins; an empty
    // name gives a folder path, which is no file, so it is never found.
    for (const QString &folder : QString::fromLatin1(ServicePath).split(u':')) {
        const QFileInfo info(folder + QLatin1Char('/') + program);
        if (info.isFile() && info.isExecutable())
            return true;
    }
    return false;
}
