#pragma once

#include "core/Core.h"

#include <memory>

// A Core for tests: its data in the given folder, no probe priming, no listeners of its
// own (a test opens them where it wants), and saves that follow changes at once.
class CoreFixture
{
public:
    static std::unique_ptr<Core> create(const QString &dataFolder);
};
