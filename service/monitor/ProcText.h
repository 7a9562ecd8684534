#pragma once

#include <QtGlobal>

#include <string_view>

// Walks the text of kernel files (/proc, /sys) without allocating. The text is
// untrusted: every reader takes what it can and reports what it could not.
class ProcText
{
public:
    // Takes the next line (without its newline) off the front of text; false at the end.
    static bool nextLine(std::string_view &text, std::string_view &line);
    // Takes the next blank-separated field off the front of line; empty at the end.
    static std::string_view nextField(std::string_view &line);
    static std::string_view trimmed(std::string_view text);
    // Decimal digits only; false for anything else, for an empty text and for overflow.
    static bool toUInt64(std::string_view text, quint64 &value);
    // Like toUInt64, with an optional leading minus sign.
    static bool toInt64(std::string_view text, qint64 &value);
    // Hexadecimal digits of either case, with or without "0x"; false like toUInt64.
    static bool hexToUInt64(std::string_view text, quint64 &value);
};
