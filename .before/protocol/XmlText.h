#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

// Appending XML text without a serializer: the job documents and the job list are
// built by hand so that their bytes never depend on a DOM's attribute order, and so
// that a list of a thousand jobs costs little more than the appends themselves.
class XmlText
{
public:
    // Appends text escaped for element content or a quoted attribute value.
    static void appendEscaped(QString &out, QStringView text);
    // Appends " name=\"value\"" with the value escaped.
    static void appendAttribute(QString &out, QStringView name, QStringView value);
    // Appends `depth` blanks.
    static void appendIndent(QString &out, int depth);
    // Appends " name=\"yyyy-MM-ddTHH:mm:ss\"" (empty for an invalid value), the same text as
    // ValueEncoding::writeDateTime without going through a format string.
    static void appendDateTimeAttribute(QString &out, QStringView name, const QDateTime &value);
    // Appends the indented element <name>text</name> (or <name/> when text is empty) and a line break.
    static void appendTextElement(QString &out, int depth, QStringView name, QStringView text);
};
