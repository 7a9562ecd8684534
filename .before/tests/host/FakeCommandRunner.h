#pragma once

#include "host/CommandRunner.h"

#include <QHash>
#include <QSet>

// Answers in systemctl's place. "is-active" walks through a list of states (the last one
// stays); a command listed as failing ends with exit code 1 and "boom" on stderr; every
// other command succeeds.
class FakeCommandRunner : public CommandRunner
{
public:
    Result run(const QString &program, const QStringList &arguments) override
    {
        const QString call = (QStringList{program} + arguments).join(QLatin1Char(' '));
        calls << call.mid(program == QLatin1String("systemctl") ? 10 : 0);
        Result result;
        if (arguments.value(0) == QLatin1String("is-active")) {
            const QString state = states.size() > 1 ? states.takeFirst() : states.value(0, QStringLiteral("inactive"));
            if (state.isEmpty()) {
                result.exitCode = 1;
                result.errorOutput = QStringLiteral("Failed to connect to bus");
            } else {
                result.exitCode = state == QLatin1String("active") ? 0 : 3;
                result.output = state + QLatin1Char('\n');
            }
            return result;
        }
        if (failing.contains(calls.last())) {
            result.exitCode = 1;
            result.errorOutput = QStringLiteral("boom\n");
            return result;
        }
        result.exitCode = 0;
        return result;
    }

    QStringList calls; // without the leading "systemctl "
    QStringList states;
    QSet<QString> failing;
};
