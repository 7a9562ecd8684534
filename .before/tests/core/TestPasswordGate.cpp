/*
 * Checks PasswordGate, which counts wrong hashes for each peer key and reports how long that peer
 * must still wait. A FakeClock is handed to the gate, so time moves only when a test advances it.
 * The tests cover four things: the pause doubling up to MaxDelayMs, a right hash forgetting only
 * the peer that sent it, a full table dropping only pauses that are long over, and
 * constantTimeEqual matching only exact strings whichever way round they are given.
 */
#include "core/PasswordGate.h"

#include "FakeClock.h"

#include <QTest>

namespace {

const QString kHash = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
const QString kPeer = QStringLiteral("192.0.2.7");

} // namespace

class TestPasswordGate : public QObject
{
    Q_OBJECT

private slots:
    void pausesDoubleUpToTheLongest_data();
    void pausesDoubleUpToTheLongest();
    void rightHashForgetsOnlyThatPeer();
    void fullTableForgetsOnlyPausesLongOver_data();
    void fullTableForgetsOnlyPausesLongOver();
    void hashesCompare_data();
    void hashesCompare();
};

// The pause starts at 1000 ms and doubles with each failure: 9 failures give 1000·2^8 = 256000.
// The tenth failure already hits MaxDelayMs. At 70 failures a plain shift of 1000 by 69 would
// overflow qint64, so the cap has to hold without relying on the shift.
void TestPasswordGate::pausesDoubleUpToTheLongest_data()
{
    QTest::addColumn<int>("failures");
    QTest::addColumn<qint64>("pauseMs");
    QTest::newRow("first") << 1 << qint64(1000);
    QTest::newRow("second") << 2 << qint64(2000);
    QTest::newRow("third") << 3 << qint64(4000);
    QTest::newRow("ninth") << 9 << qint64(256000);
    QTest::newRow("tenth reaches the longest") << 10 << qint64(PasswordGate::MaxDelayMs);
    QTest::newRow("far beyond any shift") << 70 << qint64(PasswordGate::MaxDelayMs);
}

void TestPasswordGate::pausesDoubleUpToTheLongest()
{
    QFETCH(int, failures);
    QFETCH(qint64, pauseMs);
    FakeClock clock;
    PasswordGate gate(&clock);
    // Each wrong hash has to be refused, not just counted.
    for (int i = 0; i < failures; ++i)
        QVERIFY(!gate.tryHash(kPeer, QStringLiteral("wrong"), kHash));

    QCOMPARE(gate.waitMs(kPeer), pauseMs);
    // A different address has no entry and so never waits.
    QCOMPARE(gate.waitMs(QStringLiteral("192.0.2.8")), qint64(0));
    // The pause counts down with the clock and ends exactly at pauseMs. One millisecond before
    // that, waitMs still reports 1.
    clock.advance(pauseMs - 1);
    QCOMPARE(gate.waitMs(kPeer), qint64(1));
    clock.advance(1);
    QCOMPARE(gate.waitMs(kPeer), qint64(0));
    // Over is not forgotten: the next wrong hash pauses longer still.
    gate.tryHash(kPeer, QString(), kHash);
    // The doubling continues from the old count. For example, the "third" row goes from 4000 to
    // 8000, and the capped rows stay at MaxDelayMs.
    QCOMPARE(gate.waitMs(kPeer), qMin<qint64>(2 * pauseMs, PasswordGate::MaxDelayMs));
}

// Two failures give kPeer a 2000 ms pause, while "local" gets 1000 ms. The key is any string, not
// only an address.
void TestPasswordGate::rightHashForgetsOnlyThatPeer()
{
    FakeClock clock;
    PasswordGate gate(&clock);
    const QString other = QStringLiteral("local");
    gate.tryHash(kPeer, QStringLiteral("wrong"), kHash);
    gate.tryHash(kPeer, QStringLiteral("wrong"), kHash);
    gate.tryHash(other, QStringLiteral("wrong"), kHash);
    // trackedPeers counts table entries, one per key, however many failures each has.
    QCOMPARE(gate.trackedPeers(), 2);

    QVERIFY(gate.tryHash(kPeer, kHash, kHash));
    QCOMPARE(gate.waitMs(kPeer), qint64(0));
    QCOMPARE(gate.waitMs(other), qint64(PasswordGate::FirstDelayMs));
    // The right hash removes kPeer's entry entirely rather than zeroing it, so only "local" is
    // left.
    QCOMPARE(gate.trackedPeers(), 1);
    // Counting starts over.
    gate.tryHash(kPeer, QStringLiteral("wrong"), kHash);
    QCOMPARE(gate.waitMs(kPeer), qint64(PasswordGate::FirstDelayMs));
}

// A new failure prunes the table only once it holds PruneFromPeers entries. Even then, only
// entries whose pause ended more than MaxDelayMs ago are dropped.
void TestPasswordGate::fullTableForgetsOnlyPausesLongOver_data()
{
    QTest::addColumn<int>("oldPeers");
    QTest::addColumn<qint64>("laterMs");
    QTest::addColumn<int>("peersAfter");
    // Each old peer's pause ends a second after its failure.
    const qint64 forgettable = PasswordGate::FirstDelayMs + PasswordGate::MaxDelayMs + 1;
    QTest::newRow("full, long over") << PasswordGate::PruneFromPeers << forgettable << 1;
    // One millisecond short of that, nothing is dropped, and the new peer makes PruneFromPeers +
    // 1.
    QTest::newRow("full, just not long enough")
        << PasswordGate::PruneFromPeers << forgettable - 1 << PasswordGate::PruneFromPeers + 1;
    // Below the threshold, even a day later nothing is pruned.
    QTest::newRow("not full") << PasswordGate::PruneFromPeers - 1 << qint64(24 * 3600 * 1000)
                              << PasswordGate::PruneFromPeers;
}

void TestPasswordGate::fullTableForgetsOnlyPausesLongOver()
{
    QFETCH(int, oldPeers);
    QFETCH(qint64, laterMs);
    QFETCH(int, peersAfter);
    FakeClock clock;
    PasswordGate gate(&clock);
    // The key is built from i/256 and i%256, so it stays distinct for up to 65536 peers.
    for (int i = 0; i < oldPeers; ++i)
        gate.tryHash(QStringLiteral("10.0.%1.%2").arg(i / 256).arg(i % 256), QStringLiteral("wrong"), kHash);
    QCOMPARE(gate.trackedPeers(), oldPeers);

    clock.advance(laterMs);
    gate.tryHash(kPeer, QStringLiteral("wrong"), kHash);
    QCOMPARE(gate.trackedPeers(), peersAfter);
    // The newcomer always starts at the first pause, whether or not pruning happened.
    QCOMPARE(gate.waitMs(kPeer), qint64(PasswordGate::FirstDelayMs));
}

// Rows cover equal, differing, shorter and longer strings, including the both-empty case, which
// counts as equal.
void TestPasswordGate::hashesCompare_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("equal");
    QTest::newRow("same") << kHash << kHash << true;
    QTest::newRow("both empty") << QString() << QString() << true;
    // Index 39 is the last of the 40 characters.
    QTest::newRow("last character") << QString(kHash).replace(39, 1, QLatin1Char('8')) << kHash << false;
    QTest::newRow("first character") << QString(kHash).replace(0, 1, QLatin1Char('1')) << kHash << false;
    QTest::newRow("prefix") << kHash.left(39) << kHash << false;
    QTest::newRow("longer") << kHash + QLatin1Char('0') << kHash << false;
    QTest::newRow("nothing given") << QString() << kHash << false;
    // A shorter text is not padded into a match.
    QTest::newRow("trailing zero") << QStringLiteral("abc") + QChar(0) << QStringLiteral("abc") << false;
    QTest::newRow("letter case") << kHash.toUpper() << kHash << false;
    // Non-ASCII text compares equal when the code units are the same.
    QTest::newRow("beyond ASCII") << QStringLiteral("p\u00e4ss") << QStringLiteral("p\u00e4ss") << true;
    // The two forms of é are different code unit sequences and are not normalized, so they stay
    // unequal.
    QTest::newRow("composed and decomposed") << QStringLiteral("\u00e9") << QStringLiteral("e\u0301") << false;
}

void TestPasswordGate::hashesCompare()
{
    QFETCH(QString, given);
    QFETCH(QString, expected);
    QFETCH(bool, equal);
    // Both argument orders are checked, so length mismatches have to be handled the same way on
    // either side.
    QCOMPARE(PasswordGate::constantTimeEqual(given, expected), equal);
    QCOMPARE(PasswordGate::constantTimeEqual(expected, given), equal);
}

QTEST_GUILESS_MAIN(TestPasswordGate)
#include "TestPasswordGate.moc"
