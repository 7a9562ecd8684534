/*
 * Builds job XML strings for tests with QString::arg, without indentation and with single-quoted
 * attributes. Values are inserted exactly as given, with no escaping. item is the common builder
 * behind trigger and task, job wraps finished trigger and task strings in a Job element, and
 * manualTrigger and syncTask add default fields for the test trigger and task kinds.
 */
#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

// Job documents for tests, written the way a client sends them: unindented, single quotes.
class JobXml
{
public:
    using Fields = QList<QPair<QString, QString>>;

    // For example item("Task", "TestSync", {{"Enabled", "true"}}) gives "<Task
    // Type='TestSync'><Enabled>true</Enabled></Task>".
    static QString item(const QString &tag, const QString &type, const Fields &fields)
    {
        QString out = QStringLiteral("<%1 Type='%2'>").arg(tag, type);
        // Fields is a list, not a map, so the order is kept and a repeated name produces a second
        // element.
        for (const auto &[name, value] : fields)
            out += QStringLiteral("<%1>%2</%1>").arg(name, value);
        return out + QStringLiteral("</%1>").arg(tag);
    }
    static QString trigger(const QString &type, const Fields &fields)
    {
        return item(QStringLiteral("Trigger"), type, fields);
    }
    static QString task(const QString &type, const Fields &fields)
    {
        return item(QStringLiteral("Task"), type, fields);
    }

    // extraAttributes goes right after the Name attribute as it stands, so it must start with a
    // space.
    static QString job(const QString &name, bool enabled, bool inOrder, const QStringList &triggers,
                       const QStringList &tasks, const QString &extraAttributes = QString())
    {
        // The multi-argument arg() fills all six placeholders in one pass, so a "%1" inside a name
        // or item is not substituted again.
        return QStringLiteral("<Job Name='%1'%2><Main><Enabled>%3</Enabled><RunTasksInOrder>%4</RunTasksInOrder></Main>"
                              "<Stats><LastRun/></Stats><TriggerList>%5</TriggerList><TaskList>%6</TaskList></Job>")
            .arg(name, extraAttributes, enabled ? QStringLiteral("true") : QStringLiteral("false"),
                 inOrder ? QStringLiteral("true") : QStringLiteral("false"), triggers.join(QString()),
                 tasks.join(QString()));
    }

    // A trigger of the test kind that fires when told, without limit.
    static QString manualTrigger(const Fields &extra = {})
    {
        Fields fields{{QStringLiteral("Enabled"), QStringLiteral("true")},
                      {QStringLiteral("UnlimitedUse"), QStringLiteral("true")}};
        // extra is appended after the defaults, so a field of the same name adds a second element
        // instead of replacing the default.
        return trigger(QStringLiteral("TestManual"), fields + extra);
    }
    // A synchronous test task, enabled or not, with a tag and optional further fields.
    static QString syncTask(const QString &tag, bool enabled, const Fields &extra = {})
    {
        Fields fields{{QStringLiteral("Enabled"), enabled ? QStringLiteral("true") : QStringLiteral("false")},
                      {QStringLiteral("UnlimitedUse"), QStringLiteral("true")},
                      {QStringLiteral("Tag"), tag}};
        return task(QStringLiteral("TestSync"), fields + extra);
    }
};
