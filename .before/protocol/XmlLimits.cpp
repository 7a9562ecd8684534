#include "protocol/XmlLimits.h"

namespace {

// Position just past the first terminator at or after from; -1 when there is none.
qsizetype skipPast(QStringView text, qsizetype from, QStringView terminator)
{
    const qsizetype at = text.indexOf(terminator, from);
    return at < 0 ? -1 : at + terminator.size();
}

} // namespace

bool XmlLimits::withinLimits(QStringView text, int maxDepth, int maxAttributes)
{
    const qsizetype n = text.size();
    int depth = 0;
    qsizetype i = 0;
    while (i < n) {
        i = text.indexOf(QLatin1Char('<'), i);
        if (i < 0)
            break;
        const QStringView rest = text.sliced(i);
        if (rest.startsWith(u"<!--")) {
            i = skipPast(text, i + 4, u"-->");
        } else if (rest.startsWith(u"<![CDATA[")) {
            i = skipPast(text, i + 9, u"]]>");
        } else if (rest.startsWith(u"<?")) {
            i = skipPast(text, i + 2, u"?>");
        } else if (rest.startsWith(u"<!")) {
            return false;
        } else if (rest.startsWith(u"</")) {
            // Never below the top: a stray end tag must not make room for deeper nesting.
            depth = qMax(0, depth - 1);
            i = skipPast(text, i + 2, u">");
        } else {
            // A start tag: every attribute value opens with a quote, and a quoted value may hold '>'.
            int attributes = 0;
            char16_t quote = 0;
            qsizetype j = i + 1;
            for (; j < n; ++j) {
                const char16_t c = text.at(j).unicode();
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == u'"' || c == u'\'') {
                    quote = c;
                    if (++attributes > maxAttributes)
                        return false;
                } else if (c == u'>') {
                    break;
                }
            }
            if (j >= n)
                break;
            if (text.at(j - 1) != QLatin1Char('/') && ++depth > maxDepth)
                return false;
            i = j + 1;
        }
        if (i < 0)
            break;
    }
    return true;
}
