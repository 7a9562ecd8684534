#pragma once

#include <QString>

// What --help says, for the program and for each command.
class CtlHelp
{
public:
    static QString general();
    // Empty command: general(). An unknown command gives general() too.
    static QString command(const QString &name);
};
