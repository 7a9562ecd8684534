#pragma once

#include <QString>

class QFile;

// Files named on the command line; "-" stands for standard input.
class InputFile
{
public:
    static bool open(QFile &file, const QString &path);
};
