/*
 * Builds XML by appending to a string the caller owns. Text is sent through XmlEscape only when a
 * character needs it. Dates in years 1000 to 9999 are written digit by digit, and other dates
 * through ValueEncoding.
 */
#include "protocol/XmlText.h"

#include "common/ValueEncoding.h"
#include "common/XmlEscape.h"

namespace {

// Characters that XmlEscape passes through unchanged; anything else takes the slow path.
bool needsEscaping(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Control characters, markup characters, quotes, surrogates and U+FFFE or U+FFFF all
        // count. One such character sends the whole text to XmlEscape.
        if (u < 0x20 || u == '&' || u == '<' || u == '>' || u == '\'' || u == '"' || c.isSurrogate() || u >= 0xFFFE)
            return true;
    }
    return false;
}

// Writes exactly width digits, zero-padded, keeping the lowest digits: 7 with width 2 gives "07".
// The buffer holds at most 4.
void appendDigits(QString &out, int value, int width)
{
    QChar digits[4];
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = QChar(u'0' + value % 10);
        value /= 10;
    }
    out.append(digits, width);
}

} // namespace

void XmlText::appendEscaped(QString &out, QStringView text)
{
    if (needsEscaping(text))
        out += XmlEscape::escape(text.toString());
    else
        out += text;
}

void XmlText::appendAttribute(QString &out, QStringView name, QStringView value)
{
    out += u' ';
    out += name;
    out += u"=\"";
    appendEscaped(out, value);
    out += u'"';
}

void XmlText::appendDateTimeAttribute(QString &out, QStringView name, const QDateTime &value)
{
    const QDate date = value.date();
    // Four fixed digits cover only years 1000 to 9999, so other years and invalid values take the
    // ValueEncoding path.
    if (!value.isValid() || date.year() < 1000 || date.year() > 9999) {
        appendAttribute(out, name, ValueEncoding::writeDateTime(value));
        return;
    }
    const QTime time = value.time();
    out += u' ';
    out += name;
    out += u"=\"";
    appendDigits(out, date.year(), 4);
    out += u'-';
    appendDigits(out, date.month(), 2);
    out += u'-';
    appendDigits(out, date.day(), 2);
    out += u'T';
    appendDigits(out, time.hour(), 2);
    out += u':';
    appendDigits(out, time.minute(), 2);
    out += u':';
    appendDigits(out, time.second(), 2);
    out += u'"';
}

void XmlText::appendIndent(QString &out, int depth)
{
    // resize fills the new places with blanks.
    out.resize(out.size() + depth, QLatin1Char(' '));
}

void XmlText::appendTextElement(QString &out, int depth, QStringView name, QStringView text)
{
    appendIndent(out, depth);
    out += u'<';
    out += name;
    // Empty text gives a self-closing element with no closing tag.
    if (text.isEmpty()) {
        out += u"/>\n";
        return;
    }
    out += u'>';
    appendEscaped(out, text);
    out += u"</";
    out += name;
    out += u">\n";
}
