/*
 * Tests two CommandLine helpers. splitArguments breaks text into arguments at blanks, tabs and
 * line breaks. Matched single or double quotes group text there, and nothing is expanded or
 * escaped as a shell would. unquote takes text as one path and never splits it. It drops outer
 * blanks and double quotes but leaves single quotes alone, since apostrophes are common in file
 * names. A last case checks that a long run of quotes gives the expected result.
 */
#include "protocol/CommandLine.h"

#include <QTest>

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void splitArguments_data();
    void splitArguments();
    void unquote_data();
    void unquote();
    void manyQuotesStayLinear();
};

void TestCommandLine::splitArguments_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("only blanks") << " \t  " << QStringList();
    QTest::newRow("plain words") << "-v --out x.txt" << QStringList{"-v", "--out", "x.txt"};
    QTest::newRow("runs of blanks and tabs") << "  a \t b   c " << QStringList{"a", "b", "c"};
    QTest::newRow("line breaks separate too") << "a\nb\r\nc" << QStringList{"a", "b", "c"};
    QTest::newRow("double-quoted file name with blanks")
        << R"(--in "/tmp/My Files/a b.txt" -q)" << QStringList{"--in", "/tmp/My Files/a b.txt", "-q"};
    QTest::newRow("single-quoted") << "'a  b' c" << QStringList{"a  b", "c"};
    // No blank separates the quoted group from what is around it, so all of it forms one argument.
    QTest::newRow("quotes join neighbours") << R"(--name="x y"z)" << QStringList{"--name=x yz"};
    QTest::newRow("mixed groups in one word") << R"("a"b'c d')" << QStringList{"abc d"};
    QTest::newRow("other quote inside a group") << R"("it's" 'say "hi"')" << QStringList{"it's", R"(say "hi")"};
    // A pair of quotes with nothing inside still makes an argument, an empty one.
    QTest::newRow("empty groups are empty arguments") << R"(a "" '' b)" << QStringList{"a", "", "", "b"};
    QTest::newRow("lone apostrophe is a character") << "don't stop" << QStringList{"don't", "stop"};
    // A quote with no partner stays as text, and the blank after it still splits.
    QTest::newRow("unbalanced double quote is a character")
        << R"(say "hello world)" << QStringList{"say", R"("hello)", "world"};
    // Quotes pair from the left; the third quote finds no partner and stays as text.
    QTest::newRow("balanced pair before an unbalanced quote") << R"("a b" "c)" << QStringList{"a b", R"("c)"};
    QTest::newRow("no shell: nothing expanded or escaped")
        << R"($HOME *.txt a\ b `id` ; |)" << QStringList{"$HOME", "*.txt", R"(a\)", "b", "`id`", ";", "|"};
    QTest::newRow("angle brackets are plain") << R"("<a b>" c)" << QStringList{"<a b>", "c"};
    QTest::newRow("non-ASCII") << "\u00fcber 'gr\u00fc\u00dfe dich'"
                               << QStringList{"\u00fcber", "gr\u00fc\u00dfe dich"};
}

void TestCommandLine::splitArguments()
{
    QFETCH(QString, text);
    QTEST(CommandLine::splitArguments(text), "arguments");
}

void TestCommandLine::unquote_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("value");

    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("plain path") << "/usr/bin/env"
                                << "/usr/bin/env";
    // unquote treats its whole input as one value, whatever blanks it holds.
    QTest::newRow("blanks are never split") << "/opt/My Tool/run it.sh"
                                            << "/opt/My Tool/run it.sh";
    QTest::newRow("double-quoted") << R"("/opt/My Tool/run.sh")"
                                   << "/opt/My Tool/run.sh";
    // Single quotes are part of a path: a file may well be named "Joe's it's.sh".
    QTest::newRow("single quotes stay") << "'/opt/My Tool/run.sh'"
                                        << "'/opt/My Tool/run.sh'";
    QTest::newRow("two apostrophes in a name") << "/home/u/Joe's it's.sh"
                                               << "/home/u/Joe's it's.sh";
    QTest::newRow("apostrophes in a double-quoted name") << R"("/home/u/Joe's it's.sh")"
                                                         << "/home/u/Joe's it's.sh";
    // When a pair wraps the whole text, only that pair is removed and the quotes inside stay.
    QTest::newRow("only the outer pair goes") << R"("/opt/a "b" c")"
                                              << R"(/opt/a "b" c)";
    // When no pair wraps the whole text, the quoted part is joined to its neighbours and its
    // quotes go.
    QTest::newRow("quoted part") << R"(/opt/"My Tool"/run.sh)"
                                 << "/opt/My Tool/run.sh";
    QTest::newRow("outer blanks dropped") << "  /bin/true \t"
                                          << "/bin/true";
    // Blanks inside the quotes are part of the value and are kept.
    QTest::newRow("quoted blanks kept") << R"(" /x ")"
                                        << " /x ";
    QTest::newRow("apostrophe in a name") << "/home/u/it's.sh"
                                          << "/home/u/it's.sh";
    QTest::newRow("apostrophe inside double quotes") << R"("/home/u/Bob's files")"
                                                     << "/home/u/Bob's files";
    QTest::newRow("only quotes") << R"("")"
                                 << "";
    // An unpaired double quote is left in the value as text.
    QTest::newRow("unbalanced") << R"("/tmp/a b)"
                                << R"("/tmp/a b)";
}

void TestCommandLine::unquote()
{
    QFETCH(QString, text);
    QTEST(CommandLine::unquote(text), "value");
}

// The input is a double quote, an apostrophe and 200001 more double quotes: 200002 double quotes,
// an even count. The first pairs with the first of the run and holds the apostrophe. The other
// 200000 form empty pairs joined to the same word, so one argument "'" is expected. The run is
// long so that work growing with the square of its length would make the test slow.
void TestCommandLine::manyQuotesStayLinear()
{
    // A hostile field: one unbalanced quote of each kind, then a long run of pairs.
    const QString text = QStringLiteral("\"'") + QString(200001, QLatin1Char('"'));
    const QStringList arguments = CommandLine::splitArguments(text);
    QCOMPARE(arguments, QStringList{QStringLiteral("'")});
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "TestCommandLine.moc"
