/*
 * Maps the Type key of a task element to a new task object. RunProgram gets its own class, and the
 * six single-call kinds all share TaskAllround, which tells them apart by key.
 */
#include "tasks/TaskFactory.h"

#include "tasks/TaskAllround.h"
#include "tasks/TaskRunProgram.h"

std::unique_ptr<TaskBase> TaskFactory::create(const QString &key)
{
    return factory().create(key);
}

GenericFactory<TaskBase> &TaskFactory::factory()
{
    // Built once by the lambda on the first call; C++ runs that first initialisation only once,
    // even across threads.
    static GenericFactory<TaskBase> instance = [] {
        GenericFactory<TaskBase> entries;
        entries.add<TaskRunProgram>(QStringLiteral("RunProgram"));
        entries.add<TaskAllround>(QStringLiteral("EndProcess"));
        entries.add<TaskAllround>(QStringLiteral("Shutdown"));
        entries.add<TaskAllround>(QStringLiteral("Standby"));
        entries.add<TaskAllround>(QStringLiteral("Hibernate"));
        entries.add<TaskAllround>(QStringLiteral("Restart"));
        entries.add<TaskAllround>(QStringLiteral("WakeUp"));
        return entries;
    }();
    return instance;
}
