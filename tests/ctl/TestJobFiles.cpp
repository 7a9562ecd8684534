/*
 * Tests three helpers the control tool's export and apply rely on: JobFileName turns job names
 * into distinct file names within a byte limit, UnifiedDiff writes the difference between two
 * texts in unified format, and JobSetPlan matches wanted documents to the service's current jobs
 * by name to decide what to create, replace, leave or remove. The helpers in the anonymous
 * namespace build inputs: numbered lines for diffs and minimal scheduled-job XML for plans. Plans
 * are checked both for the action listed per job and for the change set that would be sent to the
 * service.
 */
#include "ctl/JobFileName.h"
#include "ctl/JobSetPlan.h"
#include "ctl/UnifiedDiff.h"
#include "protocol/JobDocument.h"

#include <QTest>

namespace {

// Returns "l1\n" through "l<count>\n", each line ending in a newline; a count of 3 gives
// "l1\nl2\nl3\n".
QString lines(int count)
{
    QString text;
    for (int i = 1; i <= count; ++i)
        text += QStringLiteral("l%1\n").arg(i);
    return text;
}

JobDocument document(const QString &xml)
{
    // A document that fails to parse becomes a default JobDocument instead of failing here, so a
    // mistake in the XML shows up later as a wrong plan.
    return JobDocument::parse(xml).value_or(JobDocument());
}

// runTime is spliced in raw after Time inside the trigger, so callers can add run-time fields;
// name and time are inserted without escaping.
JobDocument scheduled(const QString &name, const QString &time, const QString &runTime = QString())
{
    return document(QStringLiteral("<Job Name='%1'><Main><Enabled>true</Enabled></Main><TriggerList>"
                                   "<Trigger Type='ScheduleTime'><Enabled>true</Enabled><Time>%2</Time>%3</Trigger>"
                                   "</TriggerList></Job>")
                        .arg(name, time, runTime));
}

} // namespace

// What export and apply work out on their own: the file each job goes to, the diff they
// show, and which jobs a set of documents creates, replaces, leaves alone or removes.
class TestJobFiles : public QObject
{
    Q_OBJECT

private slots:
    void fileNames_data();
    void fileNames();
    void longNamesAreCutBetweenCharacters();
    void unifiedDiff_data();
    void unifiedDiff();
    void largeTextsStillDiffWhole();
    void planMatchesJobsByName_data();
    void planMatchesJobsByName();
};

void TestJobFiles::fileNames_data()
{
    // Job names in the order given, and the file name expected for each at the same position.
    QTest::addColumn<QStringList>("jobs");
    QTest::addColumn<QStringList>("files");

    QTest::newRow("plain") << QStringList{"Nightly backup"} << QStringList{"Nightly backup.xml"};
    // Both kinds of slash become underscores, while the dots before a backslash are kept.
    QTest::newRow("slashes") << QStringList{"a/b", "..\\c"} << QStringList{"a_b.xml", ".._c.xml"};
    // Names that are only dots, empty or blank get a leading underscore before ".xml" is added, so
    // "." gives "_..xml"; a name that only starts with a dot is kept as is.
    QTest::newRow("dots and nothing") << QStringList{".", "..", "", "   ", ".hidden"}
                                      << QStringList{"_..xml", "_...xml", "_.xml", "_   .xml", ".hidden.xml"};
    // Tab, newline, NUL, DEL, the right-to-left override U+202E and the next-line character U+0085
    // each become one underscore.
    QTest::newRow("control characters") << QStringList{QStringLiteral("a\tb\nc"), QString(QChar(0)) + "x\x7f",
                                                       QStringLiteral("bi\u202edi\u0085")}
                                        << QStringList{"a_b_c.xml", "_x_.xml", "bi_di_.xml"};
    // Letters of any script, a character outside the Basic Multilingual Plane, quotes, angle
    // brackets and the ampersand all stay as they are.
    QTest::newRow("letters of any script kept")
        << QStringList{QStringLiteral("Sicherung B\u00fcro"), QStringLiteral("\u30d0\u30c3\u30af\u30a2\u30c3\u30d7"),
                       QStringLiteral("\U0001F4BE disk"), QStringLiteral("say \"hi\" <now> & 'then'")}
        << QStringList{QStringLiteral("Sicherung B\u00fcro.xml"),
                       QStringLiteral("\u30d0\u30c3\u30af\u30a2\u30c3\u30d7.xml"),
                       QStringLiteral("\U0001F4BE disk.xml"), QStringLiteral("say \"hi\" <now> & 'then'.xml")};
    // An unpaired high surrogate has no UTF-8 form, so it becomes an underscore.
    QTest::newRow("a lone surrogate") << QStringList{QString(QChar(0xD800)) + "x"} << QStringList{"_x.xml"};
    // Clashes are found after the names are made safe and without regard to case, so "A_B" clashes
    // with "a_b"; the first holder keeps the bare name, the suffixes count up from 2, and each
    // file keeps its job's own spelling.
    QTest::newRow("collisions after making safe")
        << QStringList{"a/b", "a_b", "a\\b", "A_B"}
        << QStringList{"a_b.xml", "a_b (2).xml", "a_b (3).xml", "A_B (4).xml"};
    // The second "x" skips "(2)" because a job already holds "x (2)", so it gets "(3)".
    QTest::newRow("a name like a collision's")
        << QStringList{"x (2)", "x", "x"} << QStringList{"x (2).xml", "x.xml", "x (3).xml"};
    // A "#" is kept, so names that differ only by one still get separate files without any suffix.
    QTest::newRow("names the service made unique")
        << QStringList{"Job", "Job#", "Job##"} << QStringList{"Job.xml", "Job#.xml", "Job##.xml"};
}

void TestJobFiles::fileNames()
{
    QFETCH(QStringList, jobs);
    QFETCH(QStringList, files);
    QCOMPARE(JobFileName::forJobs(jobs), files);
}

void TestJobFiles::longNamesAreCutBetweenCharacters()
{
    // Two bytes, three bytes and four bytes (a surrogate pair) to a character.
    for (const QString &piece : {QStringLiteral("\u00fc"), QStringLiteral("\u30d0"), QStringLiteral("\U0001F4BE")}) {
        // 300 copies take at least 600 bytes in UTF-8, which is enough to force a cut for each
        // width of character.
        const QString stem = JobFileName::stem(piece.repeated(300));
        QVERIFY(stem.toUtf8().size() <= JobFileName::MaxBytes);
        // At most three bytes short of MaxBytes, fewer than the widest character, so the cut falls
        // at the last whole character that still fits.
        QVERIFY(stem.toUtf8().size() > JobFileName::MaxBytes - 4);
        // A surrogate pair counts as two QChars, so dividing by piece.size() counts whole
        // characters, and any half pair or partial character left at the cut would fail this
        // comparison.
        QCOMPARE(stem, piece.repeated(stem.size() / piece.size()));
    }
    // Cut alike, they still get files of their own.
    const QString base = QString(QLatin1Char('n')).repeated(250);
    // The two names differ only past the point where they are cut.
    const QStringList files = JobFileName::forJobs({base + "1", base + "2"});
    QCOMPARE(files.size(), 2);
    QVERIFY(files.at(0) != files.at(1));
}

void TestJobFiles::unifiedDiff_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("diff");

    // As GNU diff -u writes them.
    QString changed = lines(10);
    changed.replace(QStringLiteral("l5\n"), QStringLiteral("X\n"));
    QTest::newRow("equal") << lines(10) << lines(10) << QString();
    QTest::newRow("one line in the middle")
        << lines(10) << changed << "--- F\n+++ T\n@@ -2,7 +2,7 @@\n l2\n l3\n l4\n-l5\n+X\n l6\n l7\n l8\n";
    QTest::newRow("added at the start") << lines(3) << "new\n" + lines(3)
                                        << "--- F\n+++ T\n@@ -1,3 +1,4 @@\n+new\n l1\n l2\n l3\n";
    QTest::newRow("removed at the end") << lines(3) << lines(2) << "--- F\n+++ T\n@@ -1,3 +1,2 @@\n l1\n l2\n-l3\n";
    // An empty side has start 0 and count 0 in its range, written as "-0,0" or "+0,0".
    QTest::newRow("created") << QString() << "a\nb\n"
                             << "--- F\n+++ T\n@@ -0,0 +1,2 @@\n+a\n+b\n";
    QTest::newRow("removed") << "a\nb\n" << QString() << "--- F\n+++ T\n@@ -1,2 +0,0 @@\n-a\n-b\n";
    // Because the new text lacks a final newline, its last "+" line is followed by the backslash
    // marker line.
    QTest::newRow("no line break at the end")
        << "a\nb\n"
        << "a\nc"
        << "--- F\n+++ T\n@@ -1,2 +1,2 @@\n a\n-b\n+c\n\\ No newline at end of file\n";

    QString close = lines(14);
    close.replace(QStringLiteral("l3\n"), QStringLiteral("A\n"))
        .replace(QStringLiteral("l10\n"), QStringLiteral("B\n"));
    QTest::newRow("six lines apart: one hunk") << lines(14) << close
                                               << "--- F\n+++ T\n@@ -1,13 +1,13 @@\n l1\n l2\n-l3\n+A\n l4\n l5\n l6\n "
                                                  "l7\n l8\n l9\n-l10\n+B\n l11\n l12\n l13\n";
    QString apart = lines(14);
    apart.replace(QStringLiteral("l3\n"), QStringLiteral("A\n"))
        .replace(QStringLiteral("l11\n"), QStringLiteral("B\n"));
    QTest::newRow("seven lines apart: two hunks") << lines(14) << apart
                                                  << "--- F\n+++ T\n@@ -1,6 +1,6 @@\n l1\n l2\n-l3\n+A\n l4\n l5\n "
                                                     "l6\n@@ -8,7 +8,7 @@\n l8\n l9\n l10\n-l11\n+B\n "
                                                     "l12\n l13\n l14\n";
}

void TestJobFiles::unifiedDiff()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, diff);
    QCOMPARE(UnifiedDiff::of(from, to, QStringLiteral("F"), QStringLiteral("T")), diff);
}

void TestJobFiles::largeTextsStillDiffWhole()
{
    // Beyond what is matched line by line, the middle shows as removed and added, and
    // what both share at the start and the end stays context.
    QString from = QStringLiteral("head\n");
    QString to = QStringLiteral("head\n");
    // Each side gets 3000 lines with no line in common, so only head and tail are shared.
    for (int i = 0; i < 3000; ++i) {
        from += QStringLiteral("a%1\n").arg(i);
        to += QStringLiteral("b%1\n").arg(i);
    }
    const QString diff = UnifiedDiff::of(from + "tail\n", to + "tail\n", "F", "T");
    // Each side has 3002 lines: head, 3000 changed lines and tail, all inside one hunk.
    QVERIFY(diff.startsWith(QStringLiteral("--- F\n+++ T\n@@ -1,3002 +1,3002 @@\n head\n-a0\n")));
    QVERIFY(diff.endsWith(QStringLiteral("\n+b2999\n tail\n")));
    // Three header lines, two context lines and 6000 removed and added lines, each ending in a
    // newline.
    QCOMPARE(diff.count(QLatin1Char('\n')), 3 + 2 + 6000);
}

void TestJobFiles::planMatchesJobsByName_data()
{
    // prune decides whether jobs that no file names are removed from the service.
    QTest::addColumn<bool>("prune");
    QTest::addColumn<QStringList>("actions");
    QTest::newRow("without --prune") << false << QStringList{"Same unchanged", "Edited replace", "New create"};
    QTest::newRow("with --prune") << true
                                  << QStringList{"Same unchanged", "Edited replace", "New create", "Gone remove"};
}

void TestJobFiles::planMatchesJobsByName()
{
    QFETCH(bool, prune);
    QFETCH(QStringList, actions);
    // The service's jobs have run: their run-time fields differ from the files'.
    const QString ran = QStringLiteral("<LastTriggerEvent>2026-03-04T22:00:00</LastTriggerEvent>"
                                       "<NumUsesLeft>0</NumUsesLeft>");
    // The current jobs carry run-time fields that the files lack, yet "Same" is still expected as
    // unchanged, so these fields must not count as a difference.
    const QList<JobDocument> current = {scheduled("Gone", "01:00:00", ran), scheduled("Same", "02:00:00", ran),
                                        scheduled("Edited", "03:00:00", ran)};
    const QList<JobSetPlan::Wanted> wanted = {{"same.xml", scheduled("Same", "02:00:00")},
                                              {"edited.xml", scheduled("Edited", "03:30:00")},
                                              {"new.xml", scheduled("New", "04:00:00")}};
    // Entries follow the wanted order and removals come after them, so "Gone" is listed last
    // although it comes first in current.
    const JobSetPlan plan = JobSetPlan::make(wanted, current, prune);

    QStringList seen;
    for (const JobSetPlan::Entry &entry : plan.entries) {
        seen << entry.name + QLatin1Char(' ') + JobSetPlan::actionName(entry.action);
        // A diff is present exactly when the job is not unchanged, and the file is empty exactly
        // for a removal.
        QCOMPARE(entry.diff.isEmpty(), entry.action == JobSetPlan::Action::Unchanged);
        QCOMPARE(entry.file.isEmpty(), entry.action == JobSetPlan::Action::Remove);
    }
    QCOMPARE(seen, actions);
    QVERIFY(plan.changes());
    // Only what changes goes to the service: the unchanged job is not sent at all.
    QCOMPARE(plan.change.creates.size(), 1);
    QCOMPARE(plan.change.creates.constFirst().name, QStringLiteral("New"));
    QCOMPARE(plan.change.replaces.size(), 1);
    QCOMPARE(plan.change.replaces.constFirst().name, QStringLiteral("Edited"));
    QCOMPARE(plan.change.removes, prune ? QStringList{"Gone"} : QStringList());
    // Index 1 is "Edited" because entries keep the wanted order; its diff is labelled
    // service/<name> against the file, and it compares the documents as written out with one
    // indented element per line, not the raw input strings.
    const QString edit = plan.entries.at(1).diff;
    QVERIFY2(edit.startsWith(QStringLiteral("--- service/Edited\n+++ edited.xml\n")) &&
                 edit.contains(QStringLiteral("\n-   <Time>03:00:00</Time>\n+   <Time>03:30:00</Time>\n")),
             qPrintable(edit));

    // The same documents against jobs that match them: nothing to do.
    const JobSetPlan settled = JobSetPlan::make(
        wanted, {scheduled("Same", "02:00:00", ran), scheduled("Edited", "03:30:00"), scheduled("New", "04:00:00")},
        prune);
    QVERIFY(!settled.changes());
}

QTEST_GUILESS_MAIN(TestJobFiles)
#include "TestJobFiles.moc"
