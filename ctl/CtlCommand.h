#pragma once

#include <QString>

#include <array>
#include <span>

class CtlSession;
class QTextStream;
struct CtlArguments;

// One command of vestrelctl: its name, the arguments and options it takes, its help and
// what runs it. The table of them is the one place that knows the commands: the command
// line is read by it, the help is written from it and the runner calls its handlers.
struct CtlCommand
{
    struct Option
    {
        const char *name = nullptr;
        bool takesValue = false;
    };

    // False when it failed; the session holds why.
    using Handler = bool (*)(CtlSession &session, const CtlArguments &args, QTextStream &out, QTextStream &err);

    const char *name = nullptr;
    // How the general help lists the command, and what it says beside that.
    const char *synopsis = nullptr;
    const char *summary = nullptr;
    int minArguments = 0;
    int maxArguments = 0;
    // The first argument is a JOB, and a second one a TASK.
    bool takesJob = false;
    // Up to twelve options of its own; unused places have no name.
    std::array<Option, 12> options{};
    // The command's own help.
    const char *help = nullptr;
    // None for "help", which needs no service.
    Handler handler = nullptr;
    // Exit codes for scripts that converge: any failure, bad arguments included, is 1,
    // except "occupied" (4, worth waiting for) and "not supported" (10); and a handler may
    // end with a code of its own (2: something changed).
    bool convergent = false;

    // In the order the general help lists them.
    static std::span<const CtlCommand> table();
    // Nothing for a name that is no command.
    static const CtlCommand *find(const QString &name);
};
