#pragma once

#include <QString>

// Where the service writes its metrics for a textfile collector. The service runs as root,
// so only an absolute path is taken: a relative one would land wherever its working folder
// happens to be. Control characters are refused so that the path logs as one line.
class MetricsFilePath
{
public:
    // Long enough for any path a file system accepts (PATH_MAX).
    static constexpr qsizetype MaxLength = 4096;

    // Empty switches the metrics off.
    static bool isSettable(const QString &path)
    {
        if (path.isEmpty())
            return true;
        if (!path.startsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('/')) || path.size() > MaxLength)
            return false;
        for (const QChar c : path) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                return false;
        }
        return true;
    }
};
