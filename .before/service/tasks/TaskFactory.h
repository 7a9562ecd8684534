#pragma once

#include "base/GenericFactory.h"
#include "tasks/TaskBase.h"

#include <memory>

// Creates tasks by the kind key of their document element (the Type attribute).
class TaskFactory
{
public:
    // A new task with its type key set, or nullptr when no kind has this key (letter case counts).
    static std::unique_ptr<TaskBase> create(const QString &key);
    // The entries, registered on first use.
    static GenericFactory<TaskBase> &factory();
};
