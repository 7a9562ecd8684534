/*
 * Turns job names into file names for export. stem replaces characters unfit for a file name,
 * guards names that are blank or all dots, and cuts the result to MaxBytes of UTF-8. forJobs then
 * appends " (2)", " (3)" and so on until no two names match when case is ignored, and adds ".xml".
 * Comparing case-folded names keeps the files apart on file systems that ignore case.
 */
#include "ctl/JobFileName.h"

#include <QSet>

namespace {

// C0 and C1 control characters, DEL, both slashes, lone surrogates and format characters each
// become an underscore in stem.
bool unsafe(QChar c)
{
    const char16_t code = c.unicode();
    return code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0) || code == u'/' || code == u'\\' ||
           c.isSurrogate() || c.category() == QChar::Other_Format;
}

// text cut so that it is at most bytes long in UTF-8, never inside a character.
QString cutTo(const QString &text, int bytes)
{
    QString out;
    int used = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const QString piece = pair ? text.mid(i, 2) : text.mid(i, 1);
        const int length = int(piece.toUtf8().size());
        // Example: with a limit of 5 bytes, "abcdé" needs 6 bytes, so the loop stops before é and
        // returns "abcd".
        if (used + length > bytes)
            break;
        out += piece;
        used += length;
        if (pair)
            ++i;
    }
    return out;
}

} // namespace

QString JobFileName::stem(const QString &jobName)
{
    QString safe;
    safe.reserve(jobName.size());
    for (qsizetype i = 0; i < jobName.size(); ++i) {
        const QChar c = jobName.at(i);
        // A surrogate pair is one character, safe as any other; a lone one is not.
        if (c.isHighSurrogate() && i + 1 < jobName.size() && jobName.at(i + 1).isLowSurrogate()) {
            safe += c;
            safe += jobName.at(++i);
            continue;
        }
        safe += unsafe(c) ? QChar(u'_') : c;
    }
    // An empty, blank or all-dot name gets a leading underscore. Examples: ".." becomes "_..", and
    // "" becomes "_".
    if (safe.trimmed().isEmpty() || safe.count(QLatin1Char('.')) == safe.size())
        safe.prepend(QLatin1Char('_'));
    return cutTo(safe, MaxBytes);
}

QStringList JobFileName::forJobs(const QStringList &jobNames)
{
    QStringList files;
    QSet<QString> taken;
    for (const QString &name : jobNames) {
        const QString base = stem(name);
        QString candidate = base;
        // Example: "Backup" then "backup" give "Backup.xml" and "backup (2).xml".
        for (int n = 2; taken.contains(candidate.toCaseFolded()); ++n)
            candidate = base + QStringLiteral(" (%1)").arg(n);
        taken.insert(candidate.toCaseFolded());
        files.append(candidate + QLatin1String(".xml"));
    }
    return files;
}
