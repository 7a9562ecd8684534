#pragma once

#include <memory>

class UseProcesses;

// Keeps track of the processes of each use of a program, so that ending a use ends all
// of them.
class UseProcessTracker
{
public:
    virtual ~UseProcessTracker() = default;
    // Called before the program is started.
    virtual std::unique_ptr<UseProcesses> beginUse() = 0;
};
