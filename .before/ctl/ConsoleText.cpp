#include "ctl/ConsoleText.h"

QString ConsoleText::clean(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        // C0, DEL and C1 controls; also the bidirectional overrides that can reorder what is shown.
        if (u < 0x20 || (u >= 0x7f && u < 0xa0) || (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069))
            c = QChar(0xFFFD);
    }
    return out;
}

QString ConsoleText::padded(const QString &text, qsizetype width)
{
    return text.leftJustified(width, QLatin1Char(' '));
}
