#pragma once

#include <QString>

// One shared copy of the short texts that thousands of job elements repeat: field names
// ("Enabled", "UnlimitedUse"), and values such as "true", "0" or "/bin/true". Qt's strings
// share their text, so every field that takes its text from here costs no allocation
// of its own. Texts stay in the pool for the life of the service; long ones and any
// beyond a fixed number are not taken, so the pool stays small whatever the jobs hold.
class StringPool
{
public:
    static constexpr qsizetype MaxLength = 40;
    static constexpr qsizetype MaxEntries = 8192;

    // The pool's copy of text when it has or takes one; otherwise text itself.
    static QString shared(const QString &text);
    static qsizetype size();
};
