/*
 * Opens a path read-only, or wraps standard input when the path is "-".
 */
#include "ctl/InputFile.h"

#include <QFile>

#include <cstdio>

bool InputFile::open(QFile &file, const QString &path)
{
    if (path == QLatin1String("-"))
        return file.open(stdin, QIODevice::ReadOnly);
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly);
}
