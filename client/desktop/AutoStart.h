#pragma once

#include <QString>

// Starting the client at login, through the desktop's autostart folder
// (~/.config/autostart). The state shown is read back from the file, so it is true
// whatever wrote or removed it.
class AutoStart
{
public:
    // The entry's file: VestrelPro.desktop in the autostart folder of the user's config.
    static QString filePath();
    // The Exec line's value for program: the path quoted, then "-auto".
    static QString execLine(const QString &program);
    // The entry exists and starts this program with "-auto".
    static bool isEnabled(const QString &program);
    // Writes or removes the entry; false when that failed.
    static bool setEnabled(const QString &program, bool enabled);
};
