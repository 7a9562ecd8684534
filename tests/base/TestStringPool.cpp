#include "base/StringPool.h"

#include <QTest>

// The pool hands out one shared text per short string and leaves everything else alone.
class TestStringPool : public QObject
{
    Q_OBJECT

private slots:
    void shortTextsShareOneCopy();
    void poolStopsTakingAtItsLimit();
};

void TestStringPool::shortTextsShareOneCopy()
{
    const QString first = StringPool::shared(QString::fromLatin1("UnlimitedUse"));
    const QString second = StringPool::shared(QStringLiteral("Unlimited") + QStringLiteral("Use"));
    QCOMPARE(second, QStringLiteral("UnlimitedUse"));
    QCOMPARE(second.constData(), first.constData());

    // A text that is part of a larger buffer is pooled as a copy of its own.
    QString big(1000, QLatin1Char('x'));
    big.replace(0, 4, QStringLiteral("true"));
    const QString part = StringPool::shared(big.left(4));
    QCOMPARE(part, QStringLiteral("true"));
    QVERIFY(part.capacity() < 100);

    const QString long1(StringPool::MaxLength + 1, QLatin1Char('p'));
    const QString long2(StringPool::MaxLength + 1, QLatin1Char('p'));
    QVERIFY(StringPool::shared(long1).constData() != StringPool::shared(long2).constData());
    QVERIFY(StringPool::shared(QString()).isNull());
}

void TestStringPool::poolStopsTakingAtItsLimit()
{
    for (int i = 0; StringPool::size() < StringPool::MaxEntries; ++i)
        StringPool::shared(QStringLiteral("filler %1").arg(i));
    const QString a = StringPool::shared(QString::fromLatin1("one more"));
    const QString b = StringPool::shared(QString::fromLatin1("one more"));
    QCOMPARE(a, b);
    QVERIFY(a.constData() != b.constData());
    QCOMPARE(StringPool::size(), StringPool::MaxEntries);
}

QTEST_GUILESS_MAIN(TestStringPool)
#include "TestStringPool.moc"
