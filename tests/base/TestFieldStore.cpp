/*
 * Checks that a FieldStore built from a QMap of strings gives back the same pairs in the same key
 * order, and that the same inserts and removes on both keep them equal. The store is compared to
 * the map after every edit, not only at the end.
 */
#include "base/FieldStore.h"

#include <QTest>

// The flat field store must behave as the map it replaces: same values, same order when
// written, unknown fields kept.
class TestFieldStore : public QObject
{
    Q_OBJECT

private slots:
    void roundTripKeepsEveryFieldInOrder();
    void editsKeepTheMapOrder();
};

void TestFieldStore::roundTripKeepsEveryFieldInOrder()
{
    // The keys test ordering edge cases. "Enabled" and "enabled" differ only by case, and the
    // uppercase one sorts first. A key beyond ASCII sorts after all ASCII keys. "Empty" maps to a
    // null value. "SomethingNobodyKnows" stands for a field no reader knows about.
    const QMap<QString, QString> fields{{QStringLiteral("Zeta"), QStringLiteral("1")},
                                        {QStringLiteral("enabled"), QStringLiteral("lower case sorts last")},
                                        {QStringLiteral("Enabled"), QStringLiteral("true")},
                                        {QStringLiteral("Empty"), QString()},
                                        {QStringLiteral("\u00c4rger"), QStringLiteral("beyond ASCII")},
                                        {QStringLiteral("SomethingNobodyKnows"), QStringLiteral("<kept>")}};
    const FieldStore store(fields);
    QCOMPARE(store.size(), fields.size());
    QCOMPARE(store.toMap(), fields);
    // The pairs already matched; this line also pins the order of the keys.
    QCOMPARE(store.toMap().keys(), fields.keys());
    QCOMPARE(store.value(QStringLiteral("Enabled")), QStringLiteral("true"));
    QCOMPARE(store.value(QStringLiteral("enabled")), QStringLiteral("lower case sorts last"));
    // A key whose value is null still counts as present.
    QVERIFY(store.contains(QStringLiteral("Empty")));
    QVERIFY(!store.contains(QStringLiteral("Missing")));
    // An absent key reads as an empty value, the same as QMap::value.
    QVERIFY(store.value(QStringLiteral("Missing")).isEmpty());
}

void TestFieldStore::editsKeepTheMapOrder()
{
    QMap<QString, QString> map{{QStringLiteral("B"), QStringLiteral("2")}, {QStringLiteral("D"), QStringLiteral("4")}};
    FieldStore store(map);
    // Applies one edit to the map and to the store, then compares them. The generic lambda
    // compiles for both only while FieldStore's insert and remove take the same arguments as
    // QMap's.
    const auto both = [&](auto edit) {
        edit(map);
        edit(store);
        QCOMPARE(store.toMap(), map);
        QCOMPARE(store.toMap().keys(), map.keys());
    };
    both([](auto &f) { f.insert(QStringLiteral("A"), QStringLiteral("1")); });
    both([](auto &f) { f.insert(QStringLiteral("E"), QStringLiteral("5")); });
    both([](auto &f) { f.insert(QStringLiteral("C"), QStringLiteral("3")); });
    // Inserting an existing key replaces its value and adds no entry.
    both([](auto &f) { f.insert(QStringLiteral("B"), QStringLiteral("two")); });
    both([](auto &f) { f.remove(QStringLiteral("D")); });
    // Removing an absent key changes neither side.
    both([](auto &f) { f.remove(QStringLiteral("nothing")); });
    both([](auto &f) { f.remove(QStringLiteral("A")); });
    // Trace of the size: B and D give 2. Adding A, E and C gives 5. Replacing B keeps 5. Removing
    // D gives 4. Removing "nothing" keeps 4. Removing A leaves 3.
    QCOMPARE(store.size(), 3);
}

QTEST_GUILESS_MAIN(TestFieldStore)
#include "TestFieldStore.moc"
