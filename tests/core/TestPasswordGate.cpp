/*
 * Drives PasswordGate, which counts wrong hashes for each peer address and answers with a pause
 * that doubles from FirstDelayMs up to MaxDelayMs. Every test builds the gate on a FakeClock, so
 * pauses pass by calling clock.advance instead of by waiting. waitMs reports the milliseconds
 * still left for an address, and tryHash both checks a hash and records the outcome. The data rows
 * cover the doubling and its cap, forgetting after a right hash, pruning a full table, how
 * failures from several addresses spread a pause over their network, the exemption of LocalPeer
 * and of owners known before, and hash comparison through constantTimeEqual.
 */
#include "core/PasswordGate.h"

#include "FakeClock.h"

#include <QTest>

namespace {

// The expected hash throughout: any other text given beside it counts as a wrong guess.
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
    void manyAddressesGetNoMoreGuessesThanAFew_data();
    void manyAddressesGetNoMoreGuessesThanAFew();
    void guessersNeverHoldTheOwner_data();
    void guessersNeverHoldTheOwner();
    void networks_data();
    void networks();
    void localFailuresPauseOnlyTheLocalPeer();
    void hashesCompare_data();
    void hashesCompare();
};

void TestPasswordGate::pausesDoubleUpToTheLongest_data()
{
    // failures is how many wrong hashes one peer sends in a row; pauseMs is what waitMs must then
    // show, doubling with each failure: 1 gives 1000, 3 gives 1000·2² = 4000, 9 gives 256000.
    QTest::addColumn<int>("failures");
    QTest::addColumn<qint64>("pauseMs");
    QTest::newRow("first") << 1 << qint64(1000);
    QTest::newRow("second") << 2 << qint64(2000);
    QTest::newRow("third") << 3 << qint64(4000);
    QTest::newRow("ninth") << 9 << qint64(256000);
    // A tenth doubling would give 512000 ms, so the row expects the cap instead.
    QTest::newRow("tenth reaches the longest") << 10 << qint64(PasswordGate::MaxDelayMs);
    // Seventy plain doublings of 1000 would run past 64 bits; the row checks that the pause still
    // stays at the cap.
    QTest::newRow("far beyond any shift") << 70 << qint64(PasswordGate::MaxDelayMs);
}

void TestPasswordGate::pausesDoubleUpToTheLongest()
{
    QFETCH(int, failures);
    QFETCH(qint64, pauseMs);
    FakeClock clock;
    PasswordGate gate(&clock);
    // Each try must fail, since "wrong" never matches kHash.
    for (int i = 0; i < failures; ++i)
        QVERIFY(!gate.tryHash(kPeer, QStringLiteral("wrong"), kHash));

    QCOMPARE(gate.waitMs(kPeer), pauseMs);
    // One address guessing holds up no other, not even its neighbour.
    QCOMPARE(gate.waitMs(QStringLiteral("192.0.2.8")), qint64(0));
    // LocalPeer is kept apart from the guessing address as well.
    QCOMPARE(gate.waitMs(PasswordGate::LocalPeer), qint64(0));
    // The pause ends exactly pauseMs after the last failure: one millisecond before the end waitMs
    // gives 1, and at the end it gives 0.
    clock.advance(pauseMs - 1);
    QCOMPARE(gate.waitMs(kPeer), qint64(1));
    clock.advance(1);
    QCOMPARE(gate.waitMs(kPeer), qint64(0));
    // Over is not forgotten: the next wrong hash pauses longer still.
    gate.tryHash(kPeer, QString(), kHash);
    // The pause doubles again from where it stood: 1000 becomes 2000, while 256000 would become
    // 512000 and is cut to the cap.
    QCOMPARE(gate.waitMs(kPeer), qMin<qint64>(2 * pauseMs, PasswordGate::MaxDelayMs));
}

void TestPasswordGate::rightHashForgetsOnlyThatPeer()
{
    FakeClock clock;
    PasswordGate gate(&clock);
    // A plain label rather than an address, so the gate tracks it as a peer of its own.
    const QString other = QStringLiteral("local");
    gate.tryHash(kPeer, QStringLiteral("wrong"), kHash);
    gate.tryHash(kPeer, QStringLiteral("wrong"), kHash);
    gate.tryHash(other, QStringLiteral("wrong"), kHash);
    // Two failures from one peer make one entry, so only two peers are tracked.
    QCOMPARE(gate.trackedPeers(), 2);

    // The right hash returns true and removes kPeer's entry, while other keeps its running pause
    // of FirstDelayMs.
    QVERIFY(gate.tryHash(kPeer, kHash, kHash));
    QCOMPARE(gate.waitMs(kPeer), qint64(0));
    QCOMPARE(gate.waitMs(other), qint64(PasswordGate::FirstDelayMs));
    QCOMPARE(gate.trackedPeers(), 1);
    // Counting starts over.
    gate.tryHash(kPeer, QStringLiteral("wrong"), kHash);
    // One failure after the reset gives the first pause again, not the pause of a third failure.
    QCOMPARE(gate.waitMs(kPeer), qint64(PasswordGate::FirstDelayMs));
    // What the metrics count never starts over: every wrong hash, whoever forgot it since.
    QCOMPARE(gate.failedTries(), qint64(4));
}

void TestPasswordGate::fullTableForgetsOnlyPausesLongOver_data()
{
    QTest::addColumn<int>("oldPeers");
    QTest::addColumn<qint64>("laterMs");
    QTest::addColumn<int>("peersAfter");
    // Each old peer's pause ends a second after its failure.
    const qint64 forgettable = PasswordGate::FirstDelayMs + PasswordGate::MaxDelayMs + 1;
    // With the table full and every pause long over, kPeer's new failure clears all the old
    // entries and leaves only its own: 1.
    QTest::newRow("full, long over") << PasswordGate::PruneFromPeers << forgettable << 1;
    QTest::newRow("full, just not long enough")
        << PasswordGate::PruneFromPeers << forgettable - 1 << PasswordGate::PruneFromPeers + 1;
    // One short of full, nothing is pruned even a day later, and the new failure brings the count
    // to exactly PruneFromPeers.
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
    // Each i gives a distinct address with one failure.
    for (int i = 0; i < oldPeers; ++i)
        gate.tryHash(QStringLiteral("10.0.%1.%2").arg(i / 256).arg(i % 256), QStringLiteral("wrong"), kHash);
    QCOMPARE(gate.trackedPeers(), oldPeers);

    clock.advance(laterMs);
    gate.tryHash(kPeer, QStringLiteral("wrong"), kHash);
    QCOMPARE(gate.trackedPeers(), peersAfter);
    // However much was pruned, kPeer's single failure sets only the first pause.
    QCOMPARE(gate.waitMs(kPeer), qint64(PasswordGate::FirstDelayMs));
}

namespace {

// An attacker who guesses from every one of its addresses the moment the gate lets it.
int guessesWithin(PasswordGate &gate, FakeClock &clock, int addresses, qint64 spanMs)
{
    // The clock moves in 100 ms steps, so a pause is seen to end at most 100 ms late; every pause
    // here is a whole number of seconds and so ends exactly on a step.
    int guesses = 0;
    for (qint64 elapsed = 0; elapsed < spanMs; elapsed += 100, clock.advance(100)) {
        for (int a = 0; a < addresses; ++a) {
            const QString peer = QStringLiteral("198.51.100.%1").arg(a + 1);
            // An address guesses only when its pause is over, and every guess is wrong, so the
            // count equals the failures the gate let through.
            if (gate.waitMs(peer) == 0) {
                gate.tryHash(peer, QStringLiteral("wrong"), kHash);
                ++guesses;
            }
        }
    }
    return guesses;
}

} // namespace

void TestPasswordGate::manyAddressesGetNoMoreGuessesThanAFew_data()
{
    QTest::addColumn<int>("addresses");
    QTest::addColumn<qint64>("spanMs");
    QTest::addColumn<int>("maxGuesses");
    // One address: 1 + 1 + 2 + 4 ... seconds, then five minutes each.
    QTest::newRow("one address, ten minutes") << 1 << qint64(600000) << 10;
    // Their network pauses as one address would, after the first few have failed.
    QTest::newRow("six addresses, ten minutes") << 6 << qint64(600000) << 16;
    // Ten times as many addresses get the same bound as six, so more addresses in one network buy
    // no more guesses.
    QTest::newRow("sixty addresses, ten minutes") << 60 << qint64(600000) << 16;
    // Six times the span raises the bound only from 16 to 28.
    QTest::newRow("six addresses, an hour") << 6 << qint64(3600000) << 28;
}

void TestPasswordGate::manyAddressesGetNoMoreGuessesThanAFew()
{
    QFETCH(int, addresses);
    QFETCH(qint64, spanMs);
    QFETCH(int, maxGuesses);
    FakeClock clock;
    PasswordGate gate(&clock);
    const int guesses = guessesWithin(gate, clock, addresses, spanMs);
    // On failure the message shows the actual count.
    QVERIFY2(guesses <= maxGuesses, qPrintable(QString::number(guesses)));
    // The administrator at the machine and an owner elsewhere are never held up by them.
    QCOMPARE(gate.waitMs(PasswordGate::LocalPeer), qint64(0));
    QVERIFY(gate.tryHash(PasswordGate::LocalPeer, kHash, kHash));
    // An address in another network that never guessed sees no pause.
    QCOMPARE(gate.waitMs(QStringLiteral("203.0.113.1")), qint64(0));
}

void TestPasswordGate::guessersNeverHoldTheOwner_data()
{
    QTest::addColumn<QString>("owner");
    // Whether the owner gave the right password from there before the guessing began.
    QTest::addColumn<bool>("knownBefore");
    // held: whether waitMs for the owner is above zero after the guessing.
    QTest::addColumn<bool>("held");
    QTest::newRow("another network") << "198.51.101.9" << false << false;
    QTest::newRow("guessers' network, logged in before") << "198.51.100.200" << true << false;
    // A stranger in the guessers' own network shares its pause.
    QTest::newRow("guessers' network, new") << "198.51.100.200" << false << true;
    QTest::newRow("IPv6 elsewhere") << "2001:db8::1" << false << false;
}

void TestPasswordGate::guessersNeverHoldTheOwner()
{
    QFETCH(QString, owner);
    QFETCH(bool, knownBefore);
    QFETCH(bool, held);
    FakeClock clock;
    PasswordGate gate(&clock);
    // A right hash before the guessing makes the owner's address known to the gate.
    if (knownBefore)
        QVERIFY(gate.tryHash(owner, kHash, kHash));
    // Six addresses guess for 140 s, long enough for their failures to pause their network.
    guessesWithin(gate, clock, 6, 140000);
    QCOMPARE(gate.waitMs(owner) > 0, held);
    // Only an owner that is not held is expected to get straight in with the right hash.
    if (!held)
        QVERIFY(gate.tryHash(owner, kHash, kHash));
}

void TestPasswordGate::networks_data()
{
    QTest::addColumn<QStringList>("guessers");
    QTest::addColumn<QString>("neighbour");
    QTest::addColumn<bool>("held");
    // Three distinct addresses in one /24 pause the other addresses of that /24.
    QTest::newRow("/24") << QStringList{"192.0.2.1", "192.0.2.2", "192.0.2.3"} << "192.0.2.77" << true;
    // The repeated address counts once, and two distinct addresses are not enough.
    QTest::newRow("too few addresses") << QStringList{"192.0.2.1", "192.0.2.2", "192.0.2.2"} << "192.0.2.77" << false;
    QTest::newRow("next /24") << QStringList{"192.0.2.1", "192.0.2.2", "192.0.2.3"} << "192.0.3.1" << false;
    // An IPv4 address written in IPv6-mapped form falls in the same /24 as its plain form.
    QTest::newRow("IPv4 as IPv6") << QStringList{"::ffff:192.0.2.1", "192.0.2.2", "::ffff:192.0.2.3"} << "192.0.2.77"
                                  << true;
    // For IPv6 the network is the /64: addresses that differ only in the last 64 bits share it.
    QTest::newRow("/64") << QStringList{"2001:db8:0:1::1", "2001:db8:0:1:ffff::2", "2001:db8:0:1::3"}
                         << "2001:db8:0:1:abcd::9" << true;
    QTest::newRow("next /64") << QStringList{"2001:db8:0:1::1", "2001:db8:0:1::2", "2001:db8:0:1::3"}
                              << "2001:db8:0:2::1" << false;
    // Texts that parse as no address form no network.
    QTest::newRow("not addresses") << QStringList{"x", "y", "z"} << "w" << false;
}

void TestPasswordGate::networks()
{
    QFETCH(QStringList, guessers);
    QFETCH(QString, neighbour);
    QFETCH(bool, held);
    FakeClock clock;
    PasswordGate gate(&clock);
    // Each guesser sends one wrong hash.
    for (const QString &guesser : guessers)
        gate.tryHash(guesser, QStringLiteral("wrong"), kHash);
    QCOMPARE(gate.waitMs(neighbour) > 0, held);
    QCOMPARE(gate.waitMs(PasswordGate::LocalPeer), qint64(0));
}

void TestPasswordGate::localFailuresPauseOnlyTheLocalPeer()
{
    FakeClock clock;
    PasswordGate gate(&clock);
    for (int i = 0; i < 5; ++i)
        gate.tryHash(PasswordGate::LocalPeer, QStringLiteral("wrong"), kHash);
    // Five failures give 1000·2⁴ = 16000.
    QCOMPARE(gate.waitMs(PasswordGate::LocalPeer), qint64(16000));
    // Failures of LocalPeer pause no remote peer.
    QCOMPARE(gate.waitMs(kPeer), qint64(0));
}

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
    // Equal texts beyond ASCII still compare equal.
    QTest::newRow("beyond ASCII") << QStringLiteral("p\u00e4ss") << QStringLiteral("p\u00e4ss") << true;
    // The composed letter and the letter followed by a combining accent are different code units,
    // and the comparison does not normalise them.
    QTest::newRow("composed and decomposed") << QStringLiteral("\u00e9") << QStringLiteral("e\u0301") << false;
}

void TestPasswordGate::hashesCompare()
{
    QFETCH(QString, given);
    QFETCH(QString, expected);
    QFETCH(bool, equal);
    // Both argument orders are checked, so the result must not depend on which text comes first or
    // which is longer.
    QCOMPARE(PasswordGate::constantTimeEqual(given, expected), equal);
    QCOMPARE(PasswordGate::constantTimeEqual(expected, given), equal);
}

QTEST_GUILESS_MAIN(TestPasswordGate)
#include "TestPasswordGate.moc"
