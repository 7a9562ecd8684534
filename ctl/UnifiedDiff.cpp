/*
 * Produces a unified diff. Both texts are split into lines and aligned into an edit script of
 * kept, removed and added lines, then changes are grouped with context into hunks. align trims the
 * common head and tail and matches the middle through a longest-common-run table. Past
 * MaxMatchCells it lists the middle as all removed and then all added. of walks the script, joins
 * changes separated by at most twice the context, and builds each hunk header from its first
 * line's indices and the per-side counts.
 */
#include "ctl/UnifiedDiff.h"

#include <QList>
#include <QStringList>

#include <vector>

namespace {

struct Line
{
    // For a '+' line fromIndex is the position in from where the insertion falls, and for a '-'
    // line toIndex likewise; range() relies on this when a side is empty.
    char op = ' '; // ' ' kept, '-' only in from, '+' only in to
    int fromIndex = 0;
    int toIndex = 0;
};

// A final break adds no empty last line: "a\nb\n" and "a\nb" both give [a, b], but only the first
// sets endsWithBreak. Empty text counts as ending with a break, so it never gets the no-newline
// mark.
QStringList linesOf(const QString &text, bool *endsWithBreak)
{
    *endsWithBreak = text.isEmpty() || text.endsWith(QLatin1Char('\n'));
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(QLatin1Char('\n'));
    if (*endsWithBreak)
        lines.removeLast();
    return lines;
}

// Every line of both texts in order, matched where they have a longest common run.
QList<Line> align(const QStringList &a, const QStringList &b)
{
    QList<Line> script;
    int start = 0;
    while (start < a.size() && start < b.size() && a.at(start) == b.at(start)) {
        script.append({' ', start, start});
        ++start;
    }
    int endA = int(a.size());
    int endB = int(b.size());
    while (endA > start && endB > start && a.at(endA - 1) == b.at(endB - 1)) {
        --endA;
        --endB;
    }
    const int n = endA - start;
    const int m = endB - start;
    // The table costs n*m cells, so it is capped: 3000 by 2000 lines is 6,000,000 cells, which
    // exceeds the cap, so the middle falls back to all removed then all added.
    if (qint64(n) * qint64(m) > UnifiedDiff::MaxMatchCells) {
        for (int i = start; i < endA; ++i)
            script.append({'-', i, start});
        for (int j = start; j < endB; ++j)
            script.append({'+', endA, j});
    } else {
        // lengths[i][j]: the longest common run of a[start+i..] and b[start+j..].
        std::vector<int> lengths(size_t(n + 1) * size_t(m + 1), 0);
        const auto at = [&](int i, int j) -> int & { return lengths[size_t(i) * size_t(m + 1) + size_t(j)]; };
        // Filled from the bottom right because cell (i, j) reads (i+1, j+1), (i+1, j) and (i,
        // j+1); the extra row and column of zeros end the runs.
        for (int i = n - 1; i >= 0; --i)
            for (int j = m - 1; j >= 0; --j)
                at(i, j) = a.at(start + i) == b.at(start + j) ? at(i + 1, j + 1) + 1 : qMax(at(i + 1, j), at(i, j + 1));
        int i = 0;
        int j = 0;
        while (i < n || j < m) {
            // Equal lines are always kept. Otherwise a line is added only when skipping a to-line
            // leaves a strictly longer common run, so ties remove first and '-' lines come before
            // '+' lines within a change.
            if (i < n && j < m && a.at(start + i) == b.at(start + j)) {
                script.append({' ', start + i, start + j});
                ++i;
                ++j;
            } else if (j < m && (i == n || at(i, j + 1) > at(i + 1, j))) {
                script.append({'+', start + i, start + j});
                ++j;
            } else {
                script.append({'-', start + i, start + j});
                ++i;
            }
        }
    }
    // The common tail is appended with its to-index shifted by how far the two ends differ: i -
    // endA + endB.
    for (int i = endA; i < a.size(); ++i)
        script.append({' ', i, i - endA + endB});
    return script;
}

// Indices are zero-based. With count 0, first equals the one-based number of the line before. With
// count 1 only the line number is written. With larger counts both are written, e.g. first 4 and
// count 3 give "5,3".
QString range(int first, int count)
{
    // A hunk without lines on one side names the line before it.
    if (count == 0)
        return QStringLiteral("%1,0").arg(first);
    if (count == 1)
        return QString::number(first + 1);
    return QStringLiteral("%1,%2").arg(first + 1).arg(count);
}

} // namespace

QString UnifiedDiff::of(const QString &from, const QString &to, const QString &fromLabel, const QString &toLabel)
{
    if (from == to)
        return QString();
    bool fromEnds = true;
    bool toEnds = true;
    const QStringList a = linesOf(from, &fromEnds);
    const QStringList b = linesOf(to, &toEnds);
    const QList<Line> script = align(a, b);

    QString out = QStringLiteral("--- %1\n+++ %2\n").arg(fromLabel, toLabel);
    const auto text = [&](const Line &line) {
        const bool fromSide = line.op != '+';
        const QString &content = fromSide ? a.at(line.fromIndex) : b.at(line.toIndex);
        QString result = QLatin1Char(line.op) + content + QLatin1Char('\n');
        const bool last = fromSide ? line.fromIndex == a.size() - 1 : line.toIndex == b.size() - 1;
        // The no-newline mark follows the last line of a side only when that text lacks a final
        // break; kept lines are judged by the from side.
        if (last && !(fromSide ? fromEnds : toEnds))
            result += QLatin1String("\\ No newline at end of file\n");
        return result;
    };

    qsizetype index = 0;
    const qsizetype total = script.size();
    while (index < total) {
        // The next change, and the hunk around it up to where two changes lie more than
        // twice the context apart.
        while (index < total && script.at(index).op == ' ')
            ++index;
        if (index == total)
            break;
        // Leading context is up to ContextLines script lines before the change, clipped at the
        // start of the script.
        const qsizetype begin = qMax<qsizetype>(0, index - ContextLines);
        qsizetype end = index;
        qsizetype quiet = 0;
        // The hunk runs past each change until more than 2*ContextLines kept lines come in a row.
        // With 3 lines of context, a gap of 6 kept lines joins two changes into one hunk and a gap
        // of 7 splits them.
        for (qsizetype k = index; k < total; ++k) {
            if (script.at(k).op == ' ') {
                if (++quiet > 2 * ContextLines)
                    break;
            } else {
                quiet = 0;
                end = k + 1;
            }
        }
        // Trailing context is added after the last change, clipped at the end of the script.
        end = qMin(total, end + ContextLines);
        int fromCount = 0;
        int toCount = 0;
        // A kept line counts on both sides, a '-' only in from, a '+' only in to.
        for (qsizetype k = begin; k < end; ++k) {
            fromCount += script.at(k).op != '+' ? 1 : 0;
            toCount += script.at(k).op != '-' ? 1 : 0;
        }
        const Line &first = script.at(begin);
        // The first script line gives both start indices; when it is a '+' line, fromIndex is the
        // insertion position.
        const int fromFirst = first.fromIndex;
        const int toFirst = first.toIndex;
        out += QStringLiteral("@@ -%1 +%2 @@\n").arg(range(fromFirst, fromCount), range(toFirst, toCount));
        for (qsizetype k = begin; k < end; ++k)
            out += text(script.at(k));
        // Splitting needs at least 7 kept lines, and the two hunks take only 3 of context each, so
        // the next hunk's leading context never overlaps this one.
        index = end;
    }
    return out;
}
