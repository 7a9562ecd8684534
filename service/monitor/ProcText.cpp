/*
 * Splits and converts kernel text on string_view slices that point into the caller's buffer, so
 * each result lives only as long as that buffer. Callers loop nextLine over a file and nextField
 * over each line, then convert fields with the number readers, which leave value untouched when
 * they return false.
 */
#include "monitor/ProcText.h"

#include <limits>

namespace {

// The same six characters that isspace accepts in the C locale, checked directly so no locale is
// consulted.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

} // namespace

bool ProcText::nextLine(std::string_view &text, std::string_view &line)
{
    if (text.empty())
        return false;
    // A last line without a newline is still returned, while a text ending in a newline gives no
    // empty line after it, because the text is then empty.
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
        line = text;
        text = {};
    } else {
        line = text.substr(0, end);
        text.remove_prefix(end + 1);
    }
    return true;
}

std::string_view ProcText::nextField(std::string_view &line)
{
    std::size_t begin = 0;
    while (begin < line.size() && isBlank(line[begin]))
        ++begin;
    std::size_t end = begin;
    while (end < line.size() && !isBlank(line[end]))
        ++end;
    const std::string_view field = line.substr(begin, end - begin);
    // Removes only up to the end of the field, so the next call skips the blanks after it; a line
    // of blanks gives an empty field and is used up.
    line.remove_prefix(end);
    return field;
}

std::string_view ProcText::trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool ProcText::toUInt64(std::string_view text, quint64 &value)
{
    if (text.empty())
        return false;
    constexpr quint64 max = std::numeric_limits<quint64>::max();
    quint64 result = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        const quint64 digit = quint64(c - '0');
        // Checks before multiplying: 18446744073709551615 passes, but a final 6 in place of the 5
        // makes result exceed (max - 6) / 10 and fails.
        if (result > (max - digit) / 10)
            return false;
        result = result * 10 + digit;
    }
    value = result;
    return true;
}

bool ProcText::toInt64(std::string_view text, qint64 &value)
{
    const bool negative = !text.empty() && text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    quint64 magnitude = 0;
    if (!toUInt64(text, magnitude))
        return false;
    constexpr quint64 limit = quint64(std::numeric_limits<qint64>::max());
    // The negative side reaches one further, so -9223372036854775808 is accepted, and "-" alone
    // fails in toUInt64.
    if (magnitude > limit + (negative ? 1 : 0))
        return false;
    value = negative ? qint64(0 - magnitude) : qint64(magnitude);
    return true;
}

bool ProcText::hexToUInt64(std::string_view text, quint64 &value)
{
    // The prefix is dropped only when digits follow, so "0x" alone fails on its 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    // Sixteen digits fill 64 bits; leading zeros beyond them are harmless.
    while (text.size() > 16 && text.front() == '0')
        text.remove_prefix(1);
    // E.g. "0x10000000000000000" keeps seventeen significant digits and fails.
    if (text.empty() || text.size() > 16)
        return false;
    quint64 result = 0;
    for (const char c : text) {
        quint64 digit = 0;
        if (c >= '0' && c <= '9')
            digit = quint64(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = quint64(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = quint64(c - 'A' + 10);
        else
            return false;
        result = result << 4 | digit;
    }
    value = result;
    return true;
}
