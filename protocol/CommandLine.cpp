#include "protocol/CommandLine.h"

namespace {

bool isQuote(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

} // namespace

QString CommandLine::unquote(const QString &text)
{
    QString value = text.trimmed();
    const qsizetype first = value.indexOf(QLatin1Char('"'));
    const qsizetype last = value.lastIndexOf(QLatin1Char('"'));
    if (first >= 0 && last > first) {
        value.remove(last, 1);
        value.remove(first, 1);
    }
    return value;
}

QStringList CommandLine::splitArguments(const QString &text)
{
    return scan(text, true);
}

QStringList CommandLine::scan(const QString &text, bool splitAtBlanks)
{
    QStringList result;
    QString current;
    // An argument has begun even when nothing but an empty group was seen yet.
    bool inArgument = false;
    QChar openQuote;

    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (!openQuote.isNull()) {
            if (c == openQuote)
                openQuote = QChar();
            else
                current += c;
            continue;
        }
        if (splitAtBlanks && c.isSpace()) {
            if (inArgument) {
                result.append(current);
                current.clear();
                inArgument = false;
            }
            continue;
        }
        inArgument = true;
        // Only a quote whose partner follows opens a group; the search for the partner
        // fails at most once per kind of quote, so the scan stays linear.
        if (isQuote(c) && text.indexOf(c, i + 1) >= 0) {
            openQuote = c;
            continue;
        }
        current += c;
    }
    if (inArgument)
        result.append(current);
    return result;
}
