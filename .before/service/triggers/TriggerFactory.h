#pragma once

#include "base/GenericFactory.h"
#include "triggers/TriggerBase.h"

#include <memory>

// Makes triggers by the kind key of the job document (the Type attribute).
class TriggerFactory
{
public:
    // A new trigger with its type key set, or nullptr when no kind has this key
    // (letter case counts).
    static std::unique_ptr<TriggerBase> create(const QString &key);
    // Every kind is registered on the first call.
    static GenericFactory<TriggerBase> &factory();
};
