/*
 * Builds the example job XML for `vestrelctl template` from one static table of trigger and task
 * kinds. text() checks the asked kinds against that table, gives each kind a Shape (active,
 * disabled, inside a comment, or left out), then writes the TriggerList before the TaskList.
 * Inside each list the kinds keep table order. appendKind writes one element: the common fields of
 * its list first, then its own fields. The Enabled value and the per-field comments depend on the
 * shape and on whether the kind is drastic.
 */
#include "ctl/JobTemplate.h"

#include <array>
#include <optional>

namespace {

// One field of a kind: its element name, the value written, and an optional explanation; a null
// comment writes no explanation.
struct Field
{
    const char *name;
    const char *value;
    const char *comment;
};

struct Kind
{
    const char *type;
    bool isTrigger;
    const char *comment;
    // A kind with fewer than nine fields leaves the trailing entries value-initialized with a null
    // name, and appendFields skips those.
    std::array<Field, 9> fields;
    // Stops the machine or ends processes: never enabled by a template.
    bool drastic = false;
};

// Fields every trigger kind shares; every task kind's follow in the task entries.
constexpr std::array<Field, 5> kTriggerCommon{{
    {"Enabled", "true", "takes part in evaluation"},
    {"UnlimitedUse", "true", "uses are not counted (false: NumUsesSet uses)"},
    {"NumUsesSet", "1", "uses when UnlimitedUse is false"},
    {"ReUseTimeValue", "0", "pause after a firing, in ReUseTimeUnit"},
    {"ReUseTimeUnit", "0", "0 seconds, 1 minutes, 2 hours"},
}};

// Task kinds share only these two fields; the trigger-only reuse fields do not apply to them.
constexpr std::array<Field, 2> kTaskCommon{{
    {"Enabled", "true", "takes part in runs"},
    {"UnlimitedUse", "true", "uses are not counted (false: NumUsesSet uses)"},
}};

// The order here is the order in which kinds are listed by triggerKinds()/taskKinds() and written
// into the template.
constexpr Kind kKinds[] = {
    {"Countdown", true, "fires when the period has run out, then starts again",
     {{{"Days", "0", nullptr}, {"Hours", "1", nullptr}, {"Minutes", "30", nullptr},
       {"Seconds", "0", "the period: days, hours, minutes and seconds together"}}}},
    {"ScheduleTime", true, "fires weekly on the chosen days at Time (Mode 0), or once at Date and Time (Mode 1)",
     {{{"Mode", "0", "0 weekly, 1 one time"},
       {"Time", "22:00:00", "time of day, HH:mm:ss"},
       {"Date", "2027-01-31", "the day of a one-time firing, yyyy-MM-dd"},
       {"TriggerMissed", "false", "fire once when the time was missed (machine off)"},
       {"Day1", "true", "Monday"},
       {"Day2", "true", "Tuesday"},
       {"Day3", "true", "Wednesday"},
       {"Day4", "true", "Thursday"},
       {"Day5", "true", "Friday; Day6 and Day7 are Saturday and Sunday"}}}},
    {"CpuUsage", true, "fires when the processor usage stays above or below a mark",
     {{{"ThresholdMark", "90", "percent"},
       {"ThresholdSide", "0", "0 above the mark, 1 below it"},
       {"TimeValue", "30", "how long it must hold, in TimeUnit"},
       {"TimeUnit", "0", "0 seconds, 1 minutes, 2 hours"}}}},
    {"MemUsage", true, "fires when the memory in use stays above or below a mark",
     {{{"ThresholdMark", "90", "percent"},
       {"ThresholdSide", "0", "0 above the mark, 1 below it"},
       {"TimeValue", "1", "how long it must hold, in TimeUnit"},
       {"TimeUnit", "1", "0 seconds, 1 minutes, 2 hours"}}}},
    {"DiskUsage", true, "fires when the busiest disk stays above or below a mark",
     {{{"ThresholdMark", "80", "percent of the time busy"},
       {"ThresholdSide", "0", "0 above the mark, 1 below it"},
       {"TimeValue", "1", "how long it must hold, in TimeUnit"},
       {"TimeUnit", "1", "0 seconds, 1 minutes, 2 hours"}}}},
    {"NetUsage", true, "fires when the network traffic stays above or below a mark (for example: a download ended)",
     {{{"ThresholdMark", "5", "percent of the bandwidth set with 'vestrelctl settings --bandwidth'"},
       {"ThresholdSide", "1", "0 above the mark, 1 below it"},
       {"TimeValue", "5", "how long it must hold, in TimeUnit"},
       {"TimeUnit", "1", "0 seconds, 1 minutes, 2 hours"}}}},
    {"ProcessState", true, "fires while programs run or do not run (names as 'vestrelctl processes' shows them)",
     {{{"Process", "firefox/thunderbird", "executable names, separated by /, letter case counts"},
       {"Condition", "1", "0 running, 1 not running"},
       {"OneSuffice", "false", "true: one of the names meeting the condition is enough"}}}},
    {"RunProgram", false, "starts a program, without a shell",
     {{{"Path", "/usr/bin/logger", "the program, a full path; in double quotes it may hold blanks"},
       {"Args", "-t vestrel \"the job Example ran\"", "arguments split at blanks; quotes group words; no shell"},
       {"WDir", "", "working folder; empty: the service's, or the home of RunAs"},
       {"RetS", "0", "the exit code that counts as success"},
       {"RunAs", "", "account to run as; empty: the service's own"},
       {"TimeLimitValue", "0", "end the program when it runs longer, in TimeLimitUnit; 0: no limit"},
       {"TimeLimitUnit", "2", "0 seconds, 1 minutes, 2 hours"}}}},
    {"EndProcess", false, "ends every process of these names (SIGKILL)",
     {{{"ProcessName", "firefox", "executable names, separated by /"}}}, true},
    {"Shutdown", false, "powers the machine off after a delay",
     {{{"Delay", "60", "seconds"}}}, true},
    {"Restart", false, "restarts the machine after a delay",
     {{{"Delay", "60", "seconds"}}}, true},
    {"Standby", false, "suspends the machine to memory", {}, true},
    {"Hibernate", false, "hibernates the machine", {}, true},
    {"WakeUp", false, "sets an alarm that wakes the machine from suspend at the next WakeUpTime",
     {{{"WakeUpTime", "06:30:00", "time of day, HH:mm:ss"}}}},
};

// Element text must be XML-escaped: the Args value's double quotes, for example, are written as
// &quot;.
QString escaped(const char *text)
{
    return QString::fromUtf8(text).toHtmlEscaped();
}

// "--" may not appear inside an XML comment.
QString comment(const char *text)
{
    return QString::fromUtf8(text).replace(QLatin1String("--"), QLatin1String("- -"));
}

// How a kind is written, chosen per kind by text().
enum class Shape {
    Active,
    // Written out, but disabled until the user says so.
    Disabled,
    // Inside an XML comment: an example to take out of it. Comments cannot nest, so the
    // fields are explained above the element instead of beside each.
    Commented,
};

// The first kinds of each list that a template without kinds holds: a trigger that
// repeats and a program that only leaves a line in the system log.
const char *const kPlainTrigger = "ScheduleTime";
const char *const kPlainTask = "RunProgram";

// The common fields come through here as well as the kind's own, which is how a drastic kind's
// Enabled is forced to false.
template <std::size_t N> void appendFields(QString &out, const std::array<Field, N> &fields, Shape shape, bool drastic)
{
    for (const Field &field : fields) {
        // Skips the empty trailing slots of a Kind's nine-entry field array.
        if (!field.name)
            continue;
        const bool enabled = QLatin1String(field.name) == QLatin1String("Enabled");
        // Enabled is written "false" for a drastic kind in any shape and for any kind in Disabled
        // shape; every other field keeps its table value.
        const char *value = enabled && (drastic || shape == Shape::Disabled) ? "false" : field.value;
        out += QStringLiteral("   <%1>%2</%1>").arg(QLatin1String(field.name), escaped(value));
        // In Commented shape no comment may sit beside a field, because the whole element is
        // already inside an XML comment.
        if (field.comment && shape != Shape::Commented)
            out += QStringLiteral(" <!-- %1 -->")
                       .arg(comment(enabled && drastic ? "true only once you mean it" : field.comment));
        out += QLatin1Char('\n');
    }
}

// For the Commented shape: one indented "name: explanation" line per field of the kind itself,
// placed inside the opening comment; the common fields get no note.
template <std::size_t N> void appendNotes(QString &out, const std::array<Field, N> &fields)
{
    for (const Field &field : fields) {
        if (field.name && field.comment)
            out += QStringLiteral("       %1: %2\n").arg(QLatin1String(field.name), comment(field.comment));
    }
}

// Commented shape opens an XML comment before the element and closes it after, so the element sits
// inside the comment as an example to cut out.
void appendKind(QString &out, const Kind &kind, Shape shape)
{
    const QLatin1String element(kind.isTrigger ? "Trigger" : "Task");
    if (shape == Shape::Commented) {
        out += QStringLiteral("  <!-- %1: %2. To use it, take it out of this comment")
                   .arg(QLatin1String(kind.type), comment(kind.comment));
        // A drastic kind's note adds that it stays disabled, which matches the "false" that
        // appendFields writes for it.
        out += kind.drastic ? QStringLiteral("; it stays disabled until Enabled is true.\n") : QStringLiteral(".\n");
        appendNotes(out, kind.fields);
    } else {
        out += QStringLiteral("  <!-- %1: %2 -->\n").arg(QLatin1String(kind.type), comment(kind.comment));
    }
    out += QStringLiteral("  <%1 Type=\"%2\">\n").arg(element, QLatin1String(kind.type));
    // The common fields come first so that Enabled leads every element, followed by the kind's own
    // fields.
    if (kind.isTrigger)
        appendFields(out, kTriggerCommon, shape, kind.drastic);
    else
        appendFields(out, kTaskCommon, shape, kind.drastic);
    appendFields(out, kind.fields, shape, kind.drastic);
    out += QStringLiteral("  </%1>\n").arg(element);
    // Closes the comment that was opened above the element.
    if (shape == Shape::Commented)
        out += QStringLiteral("  -->\n");
}

} // namespace

// Trigger kinds' type names in table order; text() also builds its error message from these lists.
QStringList JobTemplate::triggerKinds()
{
    QStringList kinds;
    for (const Kind &kind : kKinds) {
        if (kind.isTrigger)
            kinds << QLatin1String(kind.type);
    }
    return kinds;
}

QStringList JobTemplate::taskKinds()
{
    QStringList kinds;
    for (const Kind &kind : kKinds) {
        if (!kind.isTrigger)
            kinds << QLatin1String(kind.type);
    }
    return kinds;
}

// Every asked kind is checked before anything is written, so one unknown name gives an empty
// result, and error is set only when a pointer was given. Matching is case-sensitive.
QString JobTemplate::text(const QStringList &kinds, QString *error)
{
    for (const QString &asked : kinds) {
        if (!triggerKinds().contains(asked) && !taskKinds().contains(asked)) {
            if (error)
                *error = QStringLiteral("no trigger or task kind '%1'; kinds: %2")
                             .arg(asked, (triggerKinds() + taskKinds()).join(QLatin1Char(' ')));
            return {};
        }
    }
    // Without kinds: the plain pair, and every other kind as an example in a comment.
    const auto shapeOf = [&](const Kind &kind) -> std::optional<Shape> {
        const QLatin1String type(kind.type);
        // With no kinds asked, only ScheduleTime and RunProgram are written active; every other
        // kind, drastic ones included, is written in Commented shape.
        if (kinds.isEmpty()) {
            if (type == QLatin1String(kPlainTrigger) || type == QLatin1String(kPlainTask))
                return Shape::Active;
            return Shape::Commented;
        }
        if (!kinds.contains(type))
            return std::nullopt;
        // A drastic kind that was asked for explicitly is still written disabled.
        return kind.drastic ? Shape::Disabled : Shape::Active;
    };

    QString out;
    out += QStringLiteral("<!-- A job for 'vestrelctl create FILE'; 'vestrelctl check FILE' says what it makes of\n"
                          "     your changes. Keep what you need, change the values, remove the rest. The job runs\n"
                          "     its tasks when one of its triggers fires. -->\n");
    out += QStringLiteral("<Job Name=\"Example\">\n");
    out += QStringLiteral(" <Main>\n"
                          "  <Enabled>true</Enabled> <!-- false: its triggers do not fire -->\n"
                          "  <RunTasksInOrder>true</RunTasksInOrder> <!-- false: all tasks start at once -->\n"
                          " </Main>\n");
    // Both list elements are always written, even when empty: asking only for task kinds still
    // gives an empty TriggerList.
    for (const bool triggers : {true, false}) {
        out += triggers ? QStringLiteral(" <TriggerList>\n") : QStringLiteral(" <TaskList>\n");
        // The loop runs over the table and not over the asked list, so a kind named twice is
        // written once.
        for (const Kind &kind : kKinds) {
            const std::optional<Shape> shape = shapeOf(kind);
            if (kind.isTrigger == triggers && shape)
                appendKind(out, kind, *shape);
        }
        out += triggers ? QStringLiteral(" </TriggerList>\n") : QStringLiteral(" </TaskList>\n");
    }
    out += QStringLiteral("</Job>\n");
    return out;
}
