#pragma once

#include <QString>
#include <QStringList>

// Turns the texts of a run-program task into a program, its arguments and a folder.
// No shell takes part: nothing is expanded, no backslash escapes anything, and no
// character other than a quote and a blank has a meaning.
//
// Quoting: a double quote opens a group that the next double quote closes; a single
// quote does the same with single quotes. Inside a group the other kind of quote and
// blanks are plain characters. The quotes of a group are removed. A quote that has no
// closing partner later in the text is a plain character, so an apostrophe in a file
// name ("it's.sh") survives unquoted.
class CommandLine
{
public:
    // For Path and WDir: one value, never split. Blanks around the value (which cannot be
    // quoted ones) are dropped; inner blanks stay. The first and the last double quote are
    // removed as one enclosing pair, everything between them stays as it is: a single
    // quote in a path is part of a file name, never a quote.
    static QString unquote(const QString &text);

    // For Args: blanks outside groups separate arguments; runs of blanks count as one.
    // Quoted parts join the surrounding characters into one argument ("a"b'c d' is the
    // single argument abc d), and an empty group ("") is an empty argument.
    static QStringList splitArguments(const QString &text);

private:
    static QStringList scan(const QString &text, bool splitAtBlanks);
};
