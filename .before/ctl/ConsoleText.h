#pragma once

#include <QString>

// Text from the service is shown on a terminal: control characters in a job name or a
// log line could move the cursor, clear the screen or fake output. They are shown as
// U+FFFD instead; nothing else changes.
class ConsoleText
{
public:
    static QString clean(const QString &text);
    // Pads text to width characters (a cleaned text never has fewer columns than characters).
    static QString padded(const QString &text, qsizetype width);
};
