/*
 * Implements a test task kind whose use normally ends inside execute, while field Defer parks it
 * until finishDeferred(). The Tag trace, the hook and the parked list are statics shared by every
 * instance, so tests clear them with reset() between cases.
 */
#include "SyncTask.h"

#include "base/Clock.h"
#include "common/ValueEncoding.h"
#include "tasks/TaskFactory.h"

const QString SyncTask::Key = QStringLiteral("TestSync");

void SyncTask::registerKind()
{
    // Registering only when the key is absent lets every test case call this without adding the
    // kind twice.
    if (!TaskFactory::factory().keys().contains(Key))
        TaskFactory::factory().add<SyncTask>(Key);
}

QStringList &SyncTask::trace()
{
    static QStringList tags;
    return tags;
}

std::function<void(SyncTask *)> &SyncTask::hook()
{
    static std::function<void(SyncTask *)> function;
    return function;
}

QList<QPointer<SyncTask>> &SyncTask::deferred()
{
    static QList<QPointer<SyncTask>> tasks;
    return tasks;
}

void SyncTask::reset()
{
    trace().clear();
    hook() = nullptr;
    deferred().clear();
}

void SyncTask::finishDeferred()
{
    // The list is swapped out before the walk, so a task that gets parked again while an earlier
    // one ends goes into the fresh list, not the one being iterated.
    const QList<QPointer<SyncTask>> open = std::exchange(deferred(), {});
    for (const QPointer<SyncTask> &task : open) {
        // QPointer reads null once its task is deleted, so destroyed tasks are skipped.
        if (task)
            task->endUse();
    }
}

void SyncTask::execute()
{
    trace().append(field(QStringLiteral("Tag")));
    setLastUse(Clock::current().now());
    beginRecord(QString());
    if (hook())
        hook()(this);
    if (ValueEncoding::readBool(field(QStringLiteral("Defer")))) {
        setRunning(true);
        deferred().append(this);
        return;
    }
    endUse();
}

void SyncTask::endUse()
{
    setRunning(false);
    const int code = ValueEncoding::readInt(field(QStringLiteral("Exit")));
    const QString success = field(QStringLiteral("Success"));
    setLastExitCode(code);
    // An empty Success falls back to the exit code. For example, Exit 7 with no Success records a
    // failed use, while Success true records success whatever the code.
    setLastUseSuccess(success.isEmpty() ? code == 0 : ValueEncoding::readBool(success));
    finish(code);
}
