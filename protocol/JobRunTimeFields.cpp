/*
 * Strips what the service writes while a job runs from a copy of a JobDocument, at two strengths.
 * withoutRunTimeFields clears OldName and the Stats values, drops each trigger's and task's
 * run-time fields, and keeps NumUsesLeft as -1. comparable starts from that result, drops
 * NumUsesLeft as well, rewrites Main, every Enabled and the tasks' Begin and Expire the way the
 * service would, and writes indented XML. The document passed in is left unchanged.
 */
#include "protocol/JobRunTimeFields.h"

#include "common/ValueEncoding.h"
#include "protocol/JobFieldTable.h"

namespace {

const QString kNumUsesLeft = QStringLiteral("NumUsesLeft");
const QString kEnabled = QStringLiteral("Enabled");

// With keepUsesLeft, NumUsesLeft stays and becomes "-1"; without it, NumUsesLeft goes too. Every
// other run-time field is always removed.
void dropRunTimeFields(QList<JobDocument::Item> &items, bool keepUsesLeft)
{
    for (JobDocument::Item &item : items) {
        for (auto it = item.fields.begin(); it != item.fields.end();) {
            if (it.key() == kNumUsesLeft) {
                if (keepUsesLeft)
                    it.value() = QStringLiteral("-1");
                // erase returns the next position, so no field is skipped after a removal.
                it = keepUsesLeft ? std::next(it) : item.fields.erase(it);
            } else if (JobRunTimeFields::isRunTimeField(it.key())) {
                it = item.fields.erase(it);
            } else {
                ++it;
            }
        }
    }
}

// A trigger's and a task's Enabled is written back as the service read it.
void settleEnabled(QList<JobDocument::Item> &items)
{
    // insert replaces any value, so every item ends up with Enabled in writeBool's form, and two
    // spellings that readBool reads alike come out the same.
    for (JobDocument::Item &item : items)
        item.fields.insert(kEnabled, ValueEncoding::writeBool(ValueEncoding::readBool(item.fields.value(kEnabled))));
}

} // namespace

// Stats and OldName are not fields of triggers or tasks; withoutRunTimeFields clears them on the
// document directly.
bool JobRunTimeFields::isRunTimeField(QStringView name)
{
    return name == u"LastTriggerEvent" || name == u"NumUsesLeft" || name == u"LastUse" || name == u"LastExitCode" ||
           name == u"LastUseSuccess";
}

JobDocument JobRunTimeFields::withoutRunTimeFields(const JobDocument &document)
{
    JobDocument copy = document;
    copy.hasOldName = false;
    copy.oldName.clear();
    copy.lastRun.clear();
    copy.lastResult.clear();
    dropRunTimeFields(copy.triggers, true);
    dropRunTimeFields(copy.tasks, true);
    return copy;
}

QString JobRunTimeFields::comparable(const JobDocument &document)
{
    // Starting from withoutRunTimeFields, the passes with false then remove the NumUsesLeft values
    // it had set to -1.
    JobDocument copy = withoutRunTimeFields(document);
    dropRunTimeFields(copy.triggers, false);
    dropRunTimeFields(copy.tasks, false);

    // Main is rebuilt in mainFields order, so fields outside the table drop out and the order no
    // longer depends on the input.
    AttributeMap main;
    for (const JobFieldTable::Field &field : JobFieldTable::mainFields()) {
        const QString name(field.name);
        const auto found = copy.main.constFind(name);
        // The service reads these two into switches and writes them back; the rest of Main
        // that it knows it keeps as written, and what it does not know it drops.
        if (name == kEnabled || name == QLatin1String("RunTasksInOrder"))
            main.insert(name, ValueEncoding::writeBool(
                                  ValueEncoding::readBool(found != copy.main.cend() ? *found : QString())));
        else if (found != copy.main.cend())
            main.insert(name, *found);
    }
    copy.main = main;

    settleEnabled(copy.triggers);
    settleEnabled(copy.tasks);
    for (JobDocument::Item &task : copy.tasks) {
        for (const QString &name : {QStringLiteral("Begin"), QStringLiteral("Expire")}) {
            // A Begin or Expire that does not read as a valid date and time, whether empty or
            // malformed, is removed.
            if (task.fields.contains(name) && !ValueEncoding::readDateTime(task.fields.value(name)).isValid())
                task.fields.remove(name);
        }
    }
    return copy.toXml(JobDocument::Layout::Indented);
}
