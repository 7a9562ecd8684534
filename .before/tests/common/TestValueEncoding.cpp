/*
 * Checks the text forms ValueEncoding reads and writes: booleans, decimal integers, ISO dates and
 * times, and time units with their millisecond durations. It also checks that XmlEscape output
 * parses back to the same text inside attributes and element content.
 */
#include "common/ValueEncoding.h"
#include "common/XmlEscape.h"

#include <QDomDocument>
#include <QTest>

class TestValueEncoding : public QObject
{
    Q_OBJECT

private slots:
    void booleans_data();
    void booleans();
    void integers_data();
    void integers();
    void datesAndTimes();
    void timeUnits();
    void escapedTextSurvivesAnXmlParser_data();
    void escapedTextSurvivesAnXmlParser();
};

void TestValueEncoding::booleans_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("value");
    QTest::newRow("empty") << QString() << false;
    // Letter case does not count: FALSE, false and False all read false, while yes and 1 read true
    // just as TRUE does.
    QTest::newRow("0") << QStringLiteral("0") << false;
    QTest::newRow("FALSE") << QStringLiteral("FALSE") << false;
    QTest::newRow("false") << QStringLiteral("false") << false;
    QTest::newRow("TRUE") << QStringLiteral("TRUE") << true;
    QTest::newRow("1") << QStringLiteral("1") << true;
    QTest::newRow("yes") << QStringLiteral("yes") << true;
    // A hand-edited job file may hold <Enabled> </Enabled> or an indented value.
    QTest::newRow("blanks only") << QStringLiteral(" \t ") << false;
    QTest::newRow("line break only") << QStringLiteral("\n  ") << false;
    QTest::newRow("false between blanks") << QStringLiteral("\n  False\n") << false;
    QTest::newRow("0 between blanks") << QStringLiteral(" 0 ") << false;
    QTest::newRow("true between blanks") << QStringLiteral(" true ") << true;
}

void TestValueEncoding::booleans()
{
    QFETCH(QString, text);
    QFETCH(bool, value);
    QCOMPARE(ValueEncoding::readBool(text), value);
    // Writing a value and reading it back must give that value again, whatever text writeBool
    // chooses.
    QCOMPARE(ValueEncoding::readBool(ValueEncoding::writeBool(value)), value);
}

void TestValueEncoding::integers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << QStringLiteral("42") << 42;
    QTest::newRow("negative") << QStringLiteral("-1") << -1;
    // Text that is not a whole decimal int reads as 0: empty text, words, hex, or a value past the
    // int range. 2147483647 is the largest value that still reads as itself.
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("words") << QStringLiteral("ten") << 0;
    QTest::newRow("overflow") << QStringLiteral("99999999999999999999") << 0;
    QTest::newRow("max") << QStringLiteral("2147483647") << 2147483647;
    QTest::newRow("hex is not decimal") << QStringLiteral("0x10") << 0;
}

void TestValueEncoding::integers()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(ValueEncoding::readInt(text), value);
}

void TestValueEncoding::datesAndTimes()
{
    const QDateTime dt(QDate(2024, 3, 4), QTime(22, 0, 1));
    // The written form carries no time zone and no milliseconds; an invalid date-time writes as an
    // empty string, and empty or unparsable text reads as invalid.
    QCOMPARE(ValueEncoding::writeDateTime(dt), QStringLiteral("2024-03-04T22:00:01"));
    QCOMPARE(ValueEncoding::readDateTime(QStringLiteral("2024-03-04T22:00:01")), dt);
    QVERIFY(!ValueEncoding::readDateTime(QStringLiteral("yesterday")).isValid());
    QVERIFY(!ValueEncoding::readDateTime(QString()).isValid());
    QCOMPARE(ValueEncoding::writeDateTime(QDateTime()), QString());

    // Seconds may be left out when reading, yet writing adds them; an hour past 23 is invalid.
    QCOMPARE(ValueEncoding::readTime(QStringLiteral("22:00")), QTime(22, 0));
    QCOMPARE(ValueEncoding::readTime(QStringLiteral("07:30:15")), QTime(7, 30, 15));
    QVERIFY(!ValueEncoding::readTime(QStringLiteral("25:00")).isValid());
    QCOMPARE(ValueEncoding::writeTime(QTime(7, 5)), QStringLiteral("07:05:00"));

    QCOMPARE(ValueEncoding::readDate(QStringLiteral("2024-02-29")), QDate(2024, 2, 29));
    // Dates are checked against the calendar: 29 February exists in 2024 but not in 2023.
    QVERIFY(!ValueEncoding::readDate(QStringLiteral("2023-02-29")).isValid());
    QCOMPARE(ValueEncoding::writeDate(QDate(2024, 1, 2)), QStringLiteral("2024-01-02"));
}

void TestValueEncoding::timeUnits()
{
    QCOMPARE(ValueEncoding::readTimeUnit(QStringLiteral("1")), ValueEncoding::Minutes);
    QCOMPARE(ValueEncoding::readTimeUnit(QStringLiteral("2")), ValueEncoding::Hours);
    QCOMPARE(ValueEncoding::readTimeUnit(QStringLiteral("7")), ValueEncoding::Seconds);
    // 1 means minutes and 2 hours; other text, 7 or empty included, falls back to seconds.
    QCOMPARE(ValueEncoding::readTimeUnit(QString()), ValueEncoding::Seconds);
    // The largest field value in hours does not overflow.
    QCOMPARE(ValueEncoding::durationMs(2147483647, ValueEncoding::Hours), Q_INT64_C(2147483647) * 3600 * 1000);
}

void TestValueEncoding::escapedTextSurvivesAnXmlParser_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("parsed");
    QTest::newRow("markup") << QStringLiteral("Tom's <job> & \"more\"") << QStringLiteral("Tom's <job> & \"more\"");
    QTest::newRow("whitespace") << QStringLiteral("a\tb\nc\rd") << QStringLiteral("a\tb\nc\rd");
    // XML does not allow control characters other than tab, line feed and carriage return, nor
    // unpaired surrogates, so these come back as U+FFFD; a proper surrogate pair survives as it
    // is.
    QTest::newRow("controls") << QStringLiteral("bell\x07") << QStringLiteral("bell\uFFFD");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QStringLiteral("\uFFFD");
    QTest::newRow("pair") << QStringLiteral("\U0001F600") << QStringLiteral("\U0001F600");
}

void TestValueEncoding::escapedTextSurvivesAnXmlParser()
{
    QFETCH(QString, text);
    QFETCH(QString, parsed);
    const QString escaped = XmlEscape::escape(text);
    // Both quote styles are tried, so the escaped text must be valid inside a single-quoted
    // attribute, a double-quoted one and element content.
    for (const QString &xml : {QStringLiteral("<R A='%1'>%1</R>").arg(escaped), QStringLiteral("<R A=\"%1\">%1</R>").arg(escaped)}) {
        QDomDocument doc;
        QVERIFY2(doc.setContent(xml), qPrintable(xml));
        QCOMPARE(doc.documentElement().attribute(QStringLiteral("A")), parsed);
    }
}

QTEST_GUILESS_MAIN(TestValueEncoding)
#include "TestValueEncoding.moc"
