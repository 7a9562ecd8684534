#pragma once

#include <QString>
#include <QStringList>

// Runs one program to its end. The service controls systemd only through this, so tests
// can answer in its place and see every call.
class CommandRunner
{
public:
    struct Result
    {
        // The program's exit code; negative when it could not be started or did not end.
        int exitCode = -1;
        QString output;
        QString errorOutput;
    };

    virtual ~CommandRunner() = default;
    virtual Result run(const QString &program, const QStringList &arguments) = 0;
};
