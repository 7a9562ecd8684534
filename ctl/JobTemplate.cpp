#include "ctl/JobTemplate.h"

#include <array>

namespace {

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
    std::array<Field, 9> fields;
};

// Fields every trigger kind shares; every task kind's follow in the task entries.
constexpr std::array<Field, 5> kTriggerCommon{{
    {"Enabled", "true", "takes part in evaluation"},
    {"UnlimitedUse", "true", "uses are not counted (false: NumUsesSet uses)"},
    {"NumUsesSet", "1", "uses when UnlimitedUse is false"},
    {"ReUseTimeValue", "0", "pause after a firing, in ReUseTimeUnit"},
    {"ReUseTimeUnit", "0", "0 seconds, 1 minutes, 2 hours"},
}};

constexpr std::array<Field, 2> kTaskCommon{{
    {"Enabled", "true", "takes part in runs"},
    {"UnlimitedUse", "true", "uses are not counted (false: NumUsesSet uses)"},
}};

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
     {{{"Path", "/usr/bin/rsync", "the program; a path in double quotes may hold blanks"},
       {"Args", "-a /home/ /backup/home/", "arguments split at blanks; quotes group words; no shell"},
       {"WDir", "", "working folder; empty: the service's, or the home of RunAs"},
       {"RetS", "0", "the exit code that counts as success"},
       {"RunAs", "", "account to run as; empty: the service's own"},
       {"TimeLimitValue", "0", "end the program when it runs longer, in TimeLimitUnit; 0: no limit"},
       {"TimeLimitUnit", "2", "0 seconds, 1 minutes, 2 hours"}}}},
    {"EndProcess", false, "ends every process of these names (SIGKILL)",
     {{{"ProcessName", "firefox", "executable names, separated by /"}}}},
    {"Shutdown", false, "powers the machine off after a delay",
     {{{"Delay", "60", "seconds"}}}},
    {"Restart", false, "restarts the machine after a delay",
     {{{"Delay", "60", "seconds"}}}},
    {"Standby", false, "suspends the machine to memory", {}},
    {"Hibernate", false, "hibernates the machine", {}},
    {"WakeUp", false, "sets an alarm that wakes the machine from suspend at the next WakeUpTime",
     {{{"WakeUpTime", "06:30:00", "time of day, HH:mm:ss"}}}},
};

QString escaped(const char *text)
{
    return QString::fromUtf8(text).toHtmlEscaped();
}

// "--" may not appear inside an XML comment.
QString comment(const char *text)
{
    return QString::fromUtf8(text).replace(QLatin1String("--"), QLatin1String("- -"));
}

template <std::size_t N>
void appendFields(QString &out, const std::array<Field, N> &fields)
{
    for (const Field &field : fields) {
        if (!field.name)
            continue;
        out += QStringLiteral("   <%1>%2</%1>").arg(QLatin1String(field.name), escaped(field.value));
        if (field.comment)
            out += QStringLiteral(" <!-- %1 -->").arg(comment(field.comment));
        out += QLatin1Char('\n');
    }
}

void appendKind(QString &out, const Kind &kind)
{
    const QLatin1String element(kind.isTrigger ? "Trigger" : "Task");
    out += QStringLiteral("  <!-- %1: %2 -->\n").arg(QLatin1String(kind.type), comment(kind.comment));
    out += QStringLiteral("  <%1 Type=\"%2\">\n").arg(element, QLatin1String(kind.type));
    if (kind.isTrigger)
        appendFields(out, kTriggerCommon);
    else
        appendFields(out, kTaskCommon);
    appendFields(out, kind.fields);
    out += QStringLiteral("  </%1>\n").arg(element);
}

} // namespace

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
    const auto wanted = [&](const Kind &kind) { return kinds.isEmpty() || kinds.contains(QLatin1String(kind.type)); };

    QString out;
    out += QStringLiteral("<!-- A job for 'vestrelctl create FILE'. Keep what you need, change the values,\n"
                          "     remove the rest. The job runs its tasks when one of its triggers fires. -->\n");
    out += QStringLiteral("<Job Name=\"Example\">\n");
    out += QStringLiteral(" <Main>\n"
                          "  <Enabled>false</Enabled> <!-- true lets its triggers fire: check the tasks first -->\n"
                          "  <RunTasksInOrder>true</RunTasksInOrder> <!-- false: all tasks start at once -->\n"
                          " </Main>\n");
    out += QStringLiteral(" <TriggerList>\n");
    for (const Kind &kind : kKinds) {
        if (kind.isTrigger && wanted(kind))
            appendKind(out, kind);
    }
    out += QStringLiteral(" </TriggerList>\n <TaskList>\n");
    for (const Kind &kind : kKinds) {
        if (!kind.isTrigger && wanted(kind))
            appendKind(out, kind);
    }
    out += QStringLiteral(" </TaskList>\n</Job>\n");
    return out;
}
