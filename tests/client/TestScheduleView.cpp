/*
 * Tests the job overview widget by feeding it Refresh responses built from small XML fragments and
 * checking its rows, cells, item roles, model signals, addresses and drawn pixels. The helpers
 * below build Job and Task elements, wrap them in one JobList and pass the text to updateJobList;
 * snapshot turns a whole view into comparable lines. Several tests keep item pointers from a first
 * update and check them after a second, because rows are reused by position rather than made
 * again. Tests that read widths, rectangles or pixels show the view and wait until it is exposed
 * first. The translator test installs an application-wide translator and removes it through a
 * scope guard, so later tests see untranslated texts.
 */
#include "mainwindow/RecentResultsDelegate.h"
#include "mainwindow/ScheduleView.h"

#include "common/ValueEncoding.h"

#include <QAccessible>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

namespace {

// Turns every lookup into "context:source", so a test can read which translation context a text
// was looked up in: "Name" looked up under ScheduleView comes out as "ScheduleView:Name".
class ContextTranslator : public QTranslator
{
public:
    // The disambiguation and the plural count are ignored, so two texts that differ only in those
    // come out the same.
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        return QStringLiteral("%1:%2").arg(QLatin1String(context), QString::fromUtf8(sourceText));
    }
    // A QTranslator with nothing loaded reports itself empty; this one has no file behind it and
    // still answers every lookup, so it says it is not.
    bool isEmpty() const override { return false; }
};

// Counts the double clicks that reach it.
class Parent : public QWidget
{
public:
    // Public so the test can read it after the view has handled the click.
    int doubleClicks = 0;

protected:
    // Only counts; the event must be passed up by the view for this to move from zero.
    void mouseDoubleClickEvent(QMouseEvent *) override { ++doubleClicks; }
};

// Attributes are pasted in exactly as written, so callers supply the quotes and any entity escapes
// themselves; the tasks become child elements, each on its own line.
QString job(const QString &attributes, const QStringList &tasks = {})
{
    return QStringLiteral("<Job %1>%2</Job>\n").arg(attributes, tasks.join(QString()));
}

// Self-closing, with a leading space and a trailing newline; like job, the attributes go in
// verbatim.
QString task(const QString &attributes)
{
    return QStringLiteral(" <Task %1/>\n").arg(attributes);
}

// Always a complete Response with one JobList, which is the whole-list form that lets the view
// drop surplus rows; an empty list gives an empty JobList and so clears the view.
void update(ScheduleView &view, const QStringList &jobs)
{
    view.updateJobList(
        QStringLiteral("<Response Type='Refresh'><JobList>%1</JobList></Response>").arg(jobs.join(QString())));
}

// The expected text of a date cell, made with the same reader and the system locale's short
// format, so the tests pass under any locale.
QString shortForm(const QString &iso)
{
    return QLocale::system().toString(ValueEncoding::readDateTime(iso), QLocale::ShortFormat);
}

// Reads the brush set on the cell itself, not what the style would paint.
QColor foregroundOf(const QTreeWidgetItem *item, int column)
{
    const QVariant brush = item->data(column, Qt::ForegroundRole);
    // A cell with no brush gives an invalid colour, so a cell whose colour was cleared compares
    // equal to one that never had any.
    return brush.isValid() ? brush.value<QBrush>().color() : QColor();
}

// Everything a row shows, one line per row.
QStringList snapshot(const ScheduleView &view)
{
    // One line per row, jobs first and each followed by its tasks; two views fed the same jobs
    // must give equal lists.
    QStringList lines;
    // Each cell becomes "text|icon or -|UserRole value|colour name", cells joined by spaces, with
    // " open" added for an expanded row.
    const auto describe = [&lines](const QTreeWidgetItem *row, const QString &indent) {
        QStringList cells;
        for (int column = 0; column < ScheduleView::ColumnCount; ++column) {
            cells << QStringLiteral("%1|%2|%3|%4")
                         .arg(row->text(column), row->icon(column).isNull() ? "-" : "icon",
                              row->data(column, Qt::UserRole).toString(), foregroundOf(row, column).name());
        }
        lines << indent + cells.join(QLatin1Char(' ')) + (row->isExpanded() ? " open" : "");
    };
    // Only two levels are walked, jobs and their tasks; task lines are indented by two spaces.
    for (int n = 0; n < view.topLevelItemCount(); ++n) {
        describe(view.topLevelItem(n), QString());
        for (int i = 0; i < view.topLevelItem(n)->childCount(); ++i)
            describe(view.topLevelItem(n)->child(i), QStringLiteral("  "));
    }
    return lines;
}

} // namespace

// The job overview: rows reused by position, what each column shows, that unchanged
// values touch nothing, and the requests its rows address.
class TestScheduleView : public QObject
{
    Q_OBJECT

private slots:
    void rowsAreReusedByPosition();
    void surplusRowsAreRemoved();
    void expansionAndSelectionSurviveUpdates();
    // Each _data slot fills a table, and QTest runs the slot of the same name once per row, which
    // reads the row with QFETCH.
    void nextRun_data();
    void nextRun();
    void usedUpTaskSaysSo();
    void taskSaysWhatItDoes_data();
    void taskSaysWhatItDoes();
    void everyCellHasANameAndATip();
    void removedRowLeavesNothingElseCurrent();
    void jobColumns_data();
    void jobColumns();
    void taskResult_data();
    void taskResult();
    void resultGoesBackToEmpty();
    void taskKind();
    void runningIcon();
    void recentResultsStrip_data();
    void recentResultsStrip();
    void unchangedListTouchesNothing();
    void oneChangeTouchesOneCell();
    void languageChangeRemakesTexts();
    void columnsFitWhatTheyShow();
    void nameColumnGetsTheRoom();
    void textAndElementShowTheSame();
    void textWithoutAWholeListRemovesNothing_data();
    void textWithoutAWholeListRemovesNothing();
    void addressing_data();
    void addressing();
    void rowChosenThroughAccessibilityBecomesCurrent();
    void nothingCurrentSendsNothing();
    void doubleClickEmitsAndPassesOn();
};

// Keeps pointers to two job rows and two task rows, then feeds a list in which every name, type
// and enabled state differs; the same item objects must now show the new values.
void TestScheduleView::rowsAreReusedByPosition()
{
    ScheduleView view;
    update(view, {job("Name='A' Enabled='1'", {task("Type='Standby' Enabled='1'"), task("Type='Restart' Enabled='1'")}),
                  job("Name='B' Enabled='1'", {task("Type='RunProgram' Enabled='1'")})});
    QCOMPARE(view.topLevelItemCount(), 2);
    QTreeWidgetItem *a = view.topLevelItem(0);
    QTreeWidgetItem *b = view.topLevelItem(1);
    QTreeWidgetItem *a1 = a->child(1);
    QTreeWidgetItem *b0 = b->child(0);

    // B gets a second task, so only that one row is added; A keeps its two rows.
    update(view,
           {job("Name='C' Enabled='0'", {task("Type='Standby' Enabled='1'"), task("Type='Shutdown' Enabled='0'")}),
            job("Name='D' Enabled='1'", {task("Type='RunProgram' Enabled='1'"), task("Type='WakeUp'")})});
    QCOMPARE(view.topLevelItem(0), a);
    QCOMPARE(view.topLevelItem(1), b);
    QCOMPARE(a->child(1), a1);
    QCOMPARE(b->child(0), b0);
    QCOMPARE(a->text(ScheduleView::ColumnName), QStringLiteral("C"));
    QCOMPARE(a1->text(ScheduleView::ColumnName), QStringLiteral("Shutdown"));
    // A disabled task is told by false in the UserRole of the enabled column.
    QCOMPARE(a1->data(ScheduleView::ColumnEnabled, Qt::UserRole), QVariant(false));
    QCOMPARE(b->childCount(), 2);
    // The type WakeUp is shown under a display name, not the attribute's text.
    QCOMPARE(b->child(1)->text(ScheduleView::ColumnName), QStringLiteral("Wake up Computer"));
}

// Three jobs of three tasks go down to two jobs with one and with no task; then an empty list
// clears the view, and a later list builds rows from nothing again.
void TestScheduleView::surplusRowsAreRemoved()
{
    ScheduleView view;
    const QStringList threeTasks{task("Type='Standby'"), task("Type='Restart'"), task("Type='Shutdown'")};
    update(view, {job("Name='A'", threeTasks), job("Name='B'", threeTasks), job("Name='C'", threeTasks)});
    QCOMPARE(view.topLevelItemCount(), 3);

    update(view, {job("Name='A'", {task("Type='Hibernate'")}), job("Name='B'")});
    QCOMPARE(view.topLevelItemCount(), 2);
    QCOMPARE(view.topLevelItem(0)->childCount(), 1);
    QCOMPARE(view.topLevelItem(0)->child(0)->text(ScheduleView::ColumnName), QStringLiteral("Hibernate"));
    QCOMPARE(view.topLevelItem(1)->childCount(), 0);

    // An empty JobList is still a whole list, so every row goes.
    update(view, {});
    QCOMPARE(view.topLevelItemCount(), 0);

    update(view, {job("Name='E'", threeTasks)});
    QCOMPARE(view.topLevelItemCount(), 1);
    QCOMPARE(view.topLevelItem(0)->childCount(), 3);
    QCOMPARE(view.topLevelItem(0)->text(ScheduleView::ColumnName), QStringLiteral("E"));
}

// New jobs open expanded; a job the user folded stays folded through refreshes, and the current
// row and column are kept.
void TestScheduleView::expansionAndSelectionSurviveUpdates()
{
    ScheduleView view;
    const QStringList jobs{job("Name='A'", {task("Type='Standby'")}), job("Name='B'", {task("Type='Standby'")})};
    update(view, jobs);
    QVERIFY(view.topLevelItem(0)->isExpanded());
    QVERIFY(view.topLevelItem(1)->isExpanded());

    view.topLevelItem(0)->setExpanded(false);
    view.setCurrentItem(view.topLevelItem(1)->child(0), ScheduleView::ColumnLastRun);
    update(view, jobs);
    // A third job is appended to the same list: it gets a new, expanded row while the first two
    // keep their state.
    update(view, QStringList(jobs) << job("Name='C'"));
    QVERIFY(!view.topLevelItem(0)->isExpanded());
    QVERIFY(view.topLevelItem(1)->isExpanded());
    QVERIFY(view.topLevelItem(2)->isExpanded());
    QCOMPARE(view.currentItem(), view.topLevelItem(1)->child(0));
    QCOMPARE(view.currentColumn(), int(ScheduleView::ColumnLastRun));
}

// The job row's next-run text is chosen from NextRun, TriggerState, the condition attributes and
// the job's tasks; each row below names one case.
void TestScheduleView::nextRun_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QStringList>("tasks");
    QTest::addColumn<QString>("text");

    const QString when = QStringLiteral("2024-03-04T22:00:00");
    const QStringList one{task("Type='Standby' Enabled='1'")};
    const QString usedUp = task("Type='Standby' Enabled='0' Performed='1' UsedUp='1'");
    const QString off = task("Type='Standby' Enabled='0'");
    // With a date that reads, the text is that date in short form.
    QTest::newRow("next run") << "NextRun='" + when + "' TriggerState='0'" << one << shortForm(when);
    // Only a usage or process trigger waits for a condition; a clock trigger without a date
    // has not been worked out yet.
    QTest::newRow("enabled, no date yet") << "NextRun='' TriggerState='1'" << one << "not known yet";
    QTest::newRow("on a condition, condition trigger too")
        << "NextRun='' TriggerState='3'" << one << "when its condition is met";
    QTest::newRow("no enabled trigger") << "NextRun='' TriggerState='0'" << one << "never: no trigger is on";
    QTest::newRow("disabled condition trigger") << "NextRun='' TriggerState='2'" << one << "never: no trigger is on";
    // No attributes at all count as no enabled trigger.
    QTest::newRow("no attributes") << QString() << one << "never: no trigger is on";
    QTest::newRow("state not a number") << "TriggerState='one'" << one << "never: no trigger is on";
    // A date that does not read is treated like a missing one.
    QTest::newRow("unreadable date") << "NextRun='soon' TriggerState='1'" << one << "not known yet";
    // ThresholdMark is shown as a percentage; ThresholdSide '0' gives "above" and '1' "below".
    QTest::newRow("CPU above") << "TriggerState='3' WaitsFor='CpuUsage' ThresholdMark='90' ThresholdSide='0'" << one
                               << "when the CPU is above 90 %";
    QTest::newRow("memory below") << "TriggerState='3' WaitsFor='MemUsage' ThresholdMark='5' ThresholdSide='1'" << one
                                  << "when the memory use is below 5 %";
    // The process text is inserted as given, even a list of names; Condition='1' gives "not
    // running", its absence "is running".
    QTest::newRow("process gone") << "TriggerState='3' WaitsFor='ProcessState' Process='firefox' Condition='1'" << one
                                  << "when firefox is not running";
    QTest::newRow("process there") << "TriggerState='3' WaitsFor='ProcessState' Process='a, b'" << one
                                   << "when a, b is running";
    // An unknown WaitsFor falls back to the general condition text.
    QTest::newRow("kind unknown") << "TriggerState='3' WaitsFor='Moon'" << one << "when its condition is met";
    // A date is only promised while a trigger and a task have runs left.
    QTest::newRow("triggers used up") << "NextRun='' TriggerState='4'" << one << "no runs left";
    // Every task is either used up or off, so even a readable date gives "no runs left".
    QTest::newRow("tasks used up") << "NextRun='" + when + "' TriggerState='1'" << QStringList{usedUp, off}
                                   << "no runs left";
    // One enabled task beside a used-up one is enough for the date to show.
    QTest::newRow("one task left") << "NextRun='" + when + "' TriggerState='5'" << QStringList{usedUp, one.first()}
                                   << shortForm(when);
    // All tasks merely off reads differently from used up: the user can still switch them on.
    QTest::newRow("every task off") << "NextRun='" + when + "' TriggerState='1'" << QStringList{off}
                                    << "never: no task is on";
    QTest::newRow("no task") << "NextRun='" + when + "' TriggerState='1'" << QStringList{} << "never: no task";
}

// Besides the text, every case must give the cell a tooltip.
void TestScheduleView::nextRun()
{
    QFETCH(QString, attributes);
    QFETCH(QStringList, tasks);
    QFETCH(QString, text);

    ScheduleView view;
    update(view, {job("Name='A' " + attributes, tasks)});
    QCOMPARE(view.topLevelItem(0)->text(ScheduleView::ColumnNextRun), text);
    QVERIFY(!view.topLevelItem(0)->toolTip(ScheduleView::ColumnNextRun).isEmpty());
}

// A task that is off because its runs are used up must differ from one the user switched off in
// its next-run text, its accessible text and its icon.
void TestScheduleView::usedUpTaskSaysSo()
{
    ScheduleView view;
    update(view, {job("Name='A' TriggerState='1'", {task("Type='Standby' Enabled='0' Performed='1' UsedUp='1'"),
                                                    task("Type='Standby' Enabled='0'")})});
    const QTreeWidgetItem *usedUp = view.topLevelItem(0)->child(0);
    const QTreeWidgetItem *off = view.topLevelItem(0)->child(1);
    QCOMPARE(usedUp->text(ScheduleView::ColumnNextRun), QStringLiteral("used up"));
    QCOMPARE(usedUp->data(ScheduleView::ColumnEnabled, Qt::AccessibleTextRole).toString(), QStringLiteral("Used up"));
    QCOMPARE(off->text(ScheduleView::ColumnNextRun), QString());
    QCOMPARE(off->data(ScheduleView::ColumnEnabled, Qt::AccessibleTextRole).toString(), QStringLiteral("Disabled"));
    // Not the user's off: another picture than the disabled task's.
    QVERIFY(usedUp->icon(ScheduleView::ColumnEnabled).cacheKey() != off->icon(ScheduleView::ColumnEnabled).cacheKey());

    // Switched on again, it runs again.
    update(view, {job("Name='A' TriggerState='1'",
                      {task("Type='Standby' Enabled='1' Performed='1'"), task("Type='Standby' Enabled='0'")})});
    QCOMPARE(usedUp->text(ScheduleView::ColumnNextRun), QString());
    QCOMPARE(usedUp->data(ScheduleView::ColumnEnabled, Qt::AccessibleTextRole).toString(), QStringLiteral("Enabled"));
    // The same job row recovers too: with a task on again and no NextRun, it falls back to "not
    // known yet".
    QCOMPARE(view.topLevelItem(0)->text(ScheduleView::ColumnNextRun), QStringLiteral("not known yet"));
}

// The name column shows a short form of what a task does, the tooltip the full form.
void TestScheduleView::taskSaysWhatItDoes_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("tip");

    // Args begins with a space, yet both texts have one space between program and arguments; the
    // name keeps only the program's file name.
    QTest::newRow("program and arguments") << "Type='RunProgram' Path='/usr/bin/rsync' Args=' -a /home/ /backup/'"
                                           << "rsync -a /home/ /backup/"
                                           << "Run program: /usr/bin/rsync -a /home/ /backup/";
    // A path with a space in it: the name is the part after the last slash.
    QTest::newRow("program alone") << "Type='RunProgram' Path='/opt/backup tool/run.sh'"
                                   << "run.sh"
                                   << "Run program: /opt/backup tool/run.sh";
    QTest::newRow("process to end") << "Type='EndProcess' ProcessName='firefox'"
                                    << "End firefox"
                                    << "End process: firefox";
    // Without a path the type's own name is used for both texts.
    QTest::newRow("a service that does not say") << "Type='RunProgram'"
                                                 << "Run program"
                                                 << "Run program";
    QTest::newRow("nothing to say") << "Type='Standby'"
                                    << "Standby"
                                    << "Standby";
}

// After the first check the same row is fed another program, so a cached name must not survive.
void TestScheduleView::taskSaysWhatItDoes()
{
    QFETCH(QString, attributes);
    QFETCH(QString, name);
    QFETCH(QString, tip);

    ScheduleView view;
    update(view, {job("Name='A'", {task(attributes)})});
    const QTreeWidgetItem *row = view.topLevelItem(0)->child(0);
    QCOMPARE(row->text(ScheduleView::ColumnName), name);
    QCOMPARE(row->toolTip(ScheduleView::ColumnName), tip);

    // Another program in the same row.
    update(view, {job("Name='A'", {task("Type='RunProgram' Path='/bin/true'")})});
    // "/bin/true" gives "true", the file name alone, with no arguments.
    QCOMPARE(row->text(ScheduleView::ColumnName), QStringLiteral("true"));
}

// Five rows in all, two jobs and three tasks, among them an unknown type, a used-up task and a job
// with an empty name; every cell of each must have an accessible text and a tooltip.
void TestScheduleView::everyCellHasANameAndATip()
{
    ScheduleView view;
    update(view, {job("Name='A' Enabled='1' TriggerState='1' NextRun='2024-03-05T10:00:00' LastRes='1 / 2'",
                      {task("Type='RunProgram' Path='/bin/x' Performed='1' ExitCode='1' Running='1' LastRes='0' "
                            "LastRun='2024-03-04T10:00:00'"),
                       task("Type='Teleport' Enabled='0'"), task("Type='Standby' UsedUp='1' Enabled='0'")}),
                  job("Name='' Enabled='0' TriggerState='0'")});
    int cells = 0;
    const auto check = [&cells](const QTreeWidgetItem *row) {
        for (int column = 0; column < ScheduleView::ColumnCount; ++column) {
            const QString where = QStringLiteral("%1, column %2").arg(row->text(ScheduleView::ColumnName)).arg(column);
            QVERIFY2(!row->data(column, Qt::AccessibleTextRole).toString().isEmpty(), qPrintable(where));
            QVERIFY2(!row->toolTip(column).isEmpty(), qPrintable(where));
            ++cells;
        }
    };
    for (int n = 0; n < view.topLevelItemCount(); ++n) {
        check(view.topLevelItem(n));
        for (int i = 0; i < view.topLevelItem(n)->childCount(); ++i)
            check(view.topLevelItem(n)->child(i));
    }
    // Two jobs plus three tasks; a lower count would mean rows were never visited.
    QCOMPARE(cells, 5 * ScheduleView::ColumnCount);
    // The job's result and running state are told, not shown.
    QCOMPARE(view.topLevelItem(0)->toolTip(ScheduleView::ColumnLastResult), QStringLiteral("1 of 2 tasks succeeded"));
    QCOMPARE(view.topLevelItem(0)->toolTip(ScheduleView::ColumnRunning), QStringLiteral("Running"));
    // So are the column titles, the picture columns' too.
    for (int column = 0; column < ScheduleView::ColumnCount; ++column) {
        // A picture column may have no display title, so a header counts if either text is there.
        const QVariant name = view.model()->headerData(column, Qt::Horizontal, Qt::AccessibleTextRole);
        const QVariant shown = view.model()->headerData(column, Qt::Horizontal, Qt::DisplayRole);
        QVERIFY2(!name.toString().isEmpty() || !shown.toString().isEmpty(), qPrintable(QString::number(column)));
    }
}

void TestScheduleView::removedRowLeavesNothingElseCurrent()
{
    ScheduleView view;
    // Builds jobs with the given names, each with `tasks` program tasks at /bin/t0, /bin/t1 and so
    // on.
    const auto list = [](const QStringList &names, int tasks = 2) {
        QStringList jobs;
        for (const QString &name : names) {
            QStringList rows;
            for (int i = 0; i < tasks; ++i)
                rows << task(QStringLiteral("Type='RunProgram' Path='/bin/t%1'").arg(i));
            jobs << job("Name='" + name + "'", rows);
        }
        return jobs;
    };
    update(view, list({"A", "B", "C"}));

    // The middle job goes: the row that showed it now shows C, which is not chosen.
    view.setCurrentItem(view.topLevelItem(1), ScheduleView::ColumnName);
    // The row that was current is reused for C, so the view must leave no current row and no
    // selection rather than point at another job.
    update(view, list({"A", "C"}));
    QVERIFY(!view.currentAddress());
    QVERIFY(view.selectedItems().isEmpty());

    // The last job goes: nothing moves up to take its place.
    view.setCurrentItem(view.topLevelItem(1), ScheduleView::ColumnName);
    update(view, list({"A"}));
    QVERIFY(!view.currentAddress());

    // A refresh and a renamed job keep the choice.
    update(view, list({"A", "B"}));
    view.setCurrentItem(view.topLevelItem(1), ScheduleView::ColumnName);
    update(view, list({"A", "B"}));
    update(view, list({"A", "Bee"}));
    // Renaming B to Bee keeps the same job count, and the choice stays on row 1.
    QCOMPARE(view.currentAddress()->top, 1);

    // A removed task leaves its job chosen, not the next task.
    view.setCurrentItem(view.topLevelItem(0)->child(0), ScheduleView::ColumnName);
    // A keeps only /bin/t1, so A's first task row now shows what was its second; the choice moves
    // up to job A rather than staying on that reused row.
    update(view, {job("Name='A'", {task("Type='RunProgram' Path='/bin/t1'")}), list({"Bee"}).first()});
    QCOMPARE(view.currentAddress()->top, 0);
    QCOMPARE(view.currentAddress()->sub, -1);
}

// Each row gives the Job attributes and what the job row must then show.
void TestScheduleView::jobColumns_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("lastRun");

    const QString when = QStringLiteral("2023-12-31T23:59:59");
    QTest::newRow("all there") << "Name='Backup' Enabled='1' LastRun='" + when + "' LastRes='1 / 1'"
                               << "Backup" << true << shortForm(when);
    // With no attributes the name falls back to a text saying it was not found, and the job counts
    // as enabled.
    QTest::newRow("nothing there") << QString() << "Name of job not found" << true << QString();
    QTest::newRow("disabled") << "Name='' Enabled='0' LastRun=''" << QString() << false << QString();
    // Only '1' means enabled; '2' and 'yes' are both read as disabled.
    QTest::newRow("enabled only when 1") << "Name='x' Enabled='2'"
                                         << "x" << false << QString();
    // The entity-escaped name is decoded and shown as plain text "<b>"; a date that does not read
    // leaves the last-run cell empty.
    QTest::newRow("not a number") << "Name='&lt;b&gt;' Enabled='yes' LastRun='yesterday'"
                                  << "<b>" << false << QString();
}

// Whatever the attributes, a job row has the enabled and kind icons, no result text and no running
// icon.
void TestScheduleView::jobColumns()
{
    QFETCH(QString, attributes);
    QFETCH(QString, name);
    QFETCH(bool, enabled);
    QFETCH(QString, lastRun);

    ScheduleView view;
    update(view, {job(attributes)});
    const QTreeWidgetItem *row = view.topLevelItem(0);
    QCOMPARE(row->text(ScheduleView::ColumnName), name);
    QCOMPARE(row->data(ScheduleView::ColumnEnabled, Qt::UserRole), QVariant(enabled));
    QVERIFY(!row->icon(ScheduleView::ColumnEnabled).isNull());
    QVERIFY(!row->icon(ScheduleView::ColumnIcon).isNull());
    QCOMPARE(row->text(ScheduleView::ColumnLastRun), lastRun);
    QCOMPARE(row->text(ScheduleView::ColumnLastResult), QString());
    QVERIFY(row->icon(ScheduleView::ColumnRunning).isNull());
}

// The text is "Succeeded" or "Failed" by LastRes, with the exit code only reported; the colour
// follows the same choice.
void TestScheduleView::taskResult_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("colour");

    const QColor green = QColor::fromString("darkgreen");
    const QColor red = QColor::fromString("darkred");
    QTest::newRow("success") << "Performed='1' ExitCode='0' LastRes='1'"
                             << "Succeeded (exit 0)" << green;
    QTest::newRow("failure 255") << "Performed='1' ExitCode='255' LastRes='0'"
                                 << "Failed (exit 255)" << red;
    QTest::newRow("negative exit code") << "Performed='1' ExitCode='-1' LastRes='0'"
                                        << "Failed (exit -1)" << red;
    // Exit code 3 with LastRes '1' still reads as a success.
    QTest::newRow("success with a code") << "Performed='1' ExitCode='3' LastRes='1'"
                                         << "Succeeded (exit 3)" << green;
    // An exit code that does not read is shown as 0.
    QTest::newRow("exit code not a number") << "Performed='1' ExitCode='x' LastRes='1'"
                                            << "Succeeded (exit 0)" << green;
    // 4294967296 is one more than an unsigned 32-bit value can hold, and it is shown as 0.
    QTest::newRow("exit code out of range") << "Performed='1' ExitCode='4294967296' LastRes='0'"
                                            << "Failed (exit 0)" << red;
    // With no LastRes the run counts as failed.
    QTest::newRow("no result attribute") << "Performed='1' ExitCode='1'"
                                         << "Failed (exit 1)" << red;
    QTest::newRow("never used") << "LastRun='' LastRes=''" << QString() << QColor();
    // Only Performed='1' gives a result; otherwise text and colour stay empty.
    QTest::newRow("performed not 1") << "Performed='0' ExitCode='0' LastRes='1'" << QString() << QColor();
    // The record of a running program's start says nothing of how it will end.
    QTest::newRow("running, first use") << "Running='1' Performed='1' ExitCode='0' LastRes='0'"
                                        << "Running" << QColor();
    QTest::newRow("running again after a success") << "Running='1' Performed='1' ExitCode='0' LastRes='1'"
                                                   << "Running" << QColor();
}

// Each row is run on a fresh view with one enabled program task.
void TestScheduleView::taskResult()
{
    QFETCH(QString, attributes);
    QFETCH(QString, text);
    QFETCH(QColor, colour);

    ScheduleView view;
    // Rows that do not say whether the program runs get Running='0', so only the running rows show
    // "Running".
    const QString running =
        attributes.contains(QStringLiteral("Running=")) ? QString() : QStringLiteral("Running='0' ");
    update(view, {job("Name='A'", {task("Type='RunProgram' Enabled='1' " + running + attributes)})});
    const QTreeWidgetItem *row = view.topLevelItem(0)->child(0);
    QCOMPARE(row->text(ScheduleView::ColumnLastResult), text);
    QCOMPARE(foregroundOf(row, ScheduleView::ColumnLastResult), colour);
}

// A task row that showed a failure is fed the same task with empty LastRun and LastRes; text and
// colour must clear rather than keep the old values.
void TestScheduleView::resultGoesBackToEmpty()
{
    ScheduleView view;
    const QString when = QStringLiteral("2024-03-04T22:00:01");
    update(view, {job("Name='A'",
                      {task("Type='RunProgram' Performed='1' ExitCode='2' LastRes='0' LastRun='" + when + "'")})});
    const QTreeWidgetItem *row = view.topLevelItem(0)->child(0);
    QCOMPARE(row->text(ScheduleView::ColumnLastRun), shortForm(when));
    QCOMPARE(row->text(ScheduleView::ColumnLastResult), QStringLiteral("Failed (exit 2)"));

    // A replaced job starts afresh: its task no longer shows a result or a colour.
    update(view, {job("Name='A'", {task("Type='RunProgram' LastRun='' LastRes=''")})});
    QCOMPARE(row->text(ScheduleView::ColumnLastRun), QString());
    QCOMPARE(row->text(ScheduleView::ColumnLastResult), QString());
    QCOMPARE(foregroundOf(row, ScheduleView::ColumnLastResult), QColor());
}

// A known type gets a name and an icon; an unknown type and a task with no attributes both get
// neither.
void TestScheduleView::taskKind()
{
    ScheduleView view;
    update(view, {job("Name='A'", {task("Type='Shutdown'"), task("Type='Teleport'"), task("")})});
    const QTreeWidgetItem *known = view.topLevelItem(0)->child(0);
    QCOMPARE(known->text(ScheduleView::ColumnName), QStringLiteral("Shutdown"));
    QVERIFY(!known->icon(ScheduleView::ColumnIcon).isNull());
    for (int i : {1, 2}) {
        const QTreeWidgetItem *unknown = view.topLevelItem(0)->child(i);
        QCOMPARE(unknown->text(ScheduleView::ColumnName), QString());
        QVERIFY(unknown->icon(ScheduleView::ColumnIcon).isNull());
    }

    // A row that showed a known kind shows nothing for an unknown one.
    update(view, {job("Name='A'", {task("Type='Teleport'"), task("Type='EndProcess'")})});
    QCOMPARE(known->text(ScheduleView::ColumnName), QString());
    QVERIFY(known->icon(ScheduleView::ColumnIcon).isNull());
    // EndProcess without a ProcessName shows only the general name for its kind.
    QCOMPARE(view.topLevelItem(0)->child(1)->text(ScheduleView::ColumnName), QStringLiteral("End process"));
    QVERIFY(!view.topLevelItem(0)->child(1)->icon(ScheduleView::ColumnIcon).isNull());
}

// Running='1' gives the running icon and true in UserRole; a missing Running gives false and no
// icon.
void TestScheduleView::runningIcon()
{
    ScheduleView view;
    update(view, {job("Name='A'", {task("Type='RunProgram' Running='1'"), task("Type='RunProgram'")})});
    const QTreeWidgetItem *running = view.topLevelItem(0)->child(0);
    const QTreeWidgetItem *idle = view.topLevelItem(0)->child(1);
    QVERIFY(!running->icon(ScheduleView::ColumnRunning).isNull());
    QCOMPARE(running->data(ScheduleView::ColumnRunning, Qt::UserRole), QVariant(true));
    QVERIFY(idle->icon(ScheduleView::ColumnRunning).isNull());
    QCOMPARE(idle->data(ScheduleView::ColumnRunning, Qt::UserRole), QVariant(false));

    // The two states are swapped on the same rows, so an icon must both appear and go.
    update(view, {job("Name='A'", {task("Type='RunProgram' Running='0'"), task("Type='RunProgram' Running='1'")})});
    QVERIFY(running->icon(ScheduleView::ColumnRunning).isNull());
    QVERIFY(!idle->icon(ScheduleView::ColumnRunning).isNull());
}

// Recent is a string of '1' for a success and '0' for a failure, newest last; marks is what the
// cell keeps in UserRole, words its tooltip and accessible text.
void TestScheduleView::recentResultsStrip_data()
{
    QTest::addColumn<QString>("recent");
    QTest::addColumn<QString>("marks");
    QTest::addColumn<QString>("words");

    // Thirteen successes, a failure, fifteen successes and a failure: thirty marks, 28 succeeded,
    // the newest failed.
    const QString mostly = QString(13, '1') + '0' + QString(15, '1') + '0';
    QTest::newRow("none said") << QString() << QString() << "No runs recorded";
    QTest::newRow("one failure") << "0"
                                 << "0"
                                 << "One run recorded: it failed.";
    QTest::newRow("28 of 30") << mostly << mostly << "Last 30 runs: 28 succeeded, 2 failed; the newest failed.";
    // The newest mark is the last character, so "001" ends in a success.
    QTest::newRow("newest succeeded") << "001"
                                      << "001"
                                      << "Last 3 runs: 1 succeeded, 2 failed; the newest succeeded.";
    // Thirty-five marks: only the newest thirty are kept, which drops the five leading failures
    // and leaves the same words as the thirty-mark case.
    QTest::newRow("more than 30: the newest 30")
        << "00000" + mostly << mostly << "Last 30 runs: 28 succeeded, 2 failed; the newest failed.";
}

void TestScheduleView::recentResultsStrip()
{
    QFETCH(QString, recent);
    QFETCH(QString, marks);
    QFETCH(QString, words);

    ScheduleView view;
    // Wide enough for the strip's column to hold thirty marks.
    view.resize(700, 200);
    // A null recent means no Recent attribute at all, not an empty one.
    const QString attribute = recent.isNull() ? QString() : QStringLiteral(" Recent='%1'").arg(recent);
    update(view, {job("Name='A'" + attribute, {task("Type='Standby'")})});
    const QTreeWidgetItem *row = view.topLevelItem(0);
    QCOMPARE(row->data(ScheduleView::ColumnRecent, Qt::UserRole).toString(), marks);
    QCOMPARE(row->toolTip(ScheduleView::ColumnRecent), words);
    QCOMPARE(row->data(ScheduleView::ColumnRecent, Qt::AccessibleTextRole).toString(), words);

    // The marks as drawn: red where a run failed, green where one succeeded, nothing else.
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QRect cell = view.visualRect(view.model()->index(0, ScheduleView::ColumnRecent));
    // stripWidth gives the room that many marks need; a narrower cell would cut marks off the
    // grab.
    QVERIFY(cell.width() >= RecentResultsDelegate::stripWidth(marks.size()));
    // Only the cell is grabbed, so colours elsewhere in the view cannot count.
    const QImage image = view.viewport()->grab(cell).toImage();
    int red = 0;
    int green = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // A pixel counts as red with red above 150 and green below 80, and as green the other
            // way round; greys and the background meet neither.
            red += pixel.red() > 150 && pixel.green() < 80;
            green += pixel.green() > 120 && pixel.red() < 80;
        }
    }
    // Red must show exactly when some run failed, green exactly when some run succeeded.
    QCOMPARE(red > 0, marks.contains('0'));
    QCOMPARE(green > 0, marks.contains('1'));
    // A failure stands taller than a success, so the strip does not rest on colour alone.
    if (marks.contains('0') && marks.contains('1'))
        QVERIFY(red / marks.count('0') > green / marks.count('1'));
}

// Feeding the same list again must make the model report no changed, inserted or removed rows at
// all.
void TestScheduleView::unchangedListTouchesNothing()
{
    ScheduleView view;
    const QStringList jobs{
        job("Name='A' Enabled='1' TriggerState='1' NextRun='2024-03-05T10:00:00' LastRun='2024-03-04T10:00:00'",
            {task("Type='RunProgram' Enabled='1' Performed='1' ExitCode='1' Running='1' "
                  "LastRun='2024-03-04T10:00:00' LastRes='0'"),
             task("Type='Teleport' Enabled='0' Running='0' LastRun='' LastRes=''")}),
        job("Enabled='0' TriggerState='2' NextRun='' LastRun=''")};
    update(view, jobs);

    // The spies are made after the first update, so they hear only the second.
    QSignalSpy changed(view.model(), &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(view.model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(view.model(), &QAbstractItemModel::rowsRemoved);
    update(view, jobs);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(removed.count(), 0);
}

// Only the second task's Running flips from '0' to '1'; everything else is fed unchanged.
void TestScheduleView::oneChangeTouchesOneCell()
{
    ScheduleView view;
    const QString first = task("Type='RunProgram' Enabled='1' Running='0'");
    update(view, {job("Name='A' Enabled='1'", {first, task("Type='Standby' Enabled='1' Running='0'")})});

    QSignalSpy changed(view.model(), &QAbstractItemModel::dataChanged);
    update(view, {job("Name='A' Enabled='1'", {first, task("Type='Standby' Enabled='1' Running='1'")})});
    QVERIFY(!changed.isEmpty());
    // The task's running mark, and its result, which reads "Running" now; and the job's
    // running cell, which tells a screen reader that one of its tasks runs.
    const QModelIndex runningCell = view.model()->index(1, ScheduleView::ColumnRunning, view.model()->index(0, 0));
    const QModelIndex resultCell = view.model()->index(1, ScheduleView::ColumnLastResult, view.model()->index(0, 0));
    const QModelIndex jobRunningCell = view.model()->index(0, ScheduleView::ColumnRunning);
    // Each dataChanged must name a single cell, top-left equal to bottom-right, and one of the
    // three cells the change affects.
    for (const QList<QVariant> &signal : std::as_const(changed)) {
        const QModelIndex cell = signal.at(0).toModelIndex();
        QVERIFY(cell == runningCell || cell == resultCell || cell == jobRunningCell);
        QCOMPARE(signal.at(1).toModelIndex(), cell);
    }
}

// A language change must retranslate the header at once and the texts made from the job list on
// the next update.
void TestScheduleView::languageChangeRemakesTexts()
{
    ScheduleView view;
    const QStringList jobs{job("Name='A' TriggerState='3' NextRun=''", {task("Type='Standby'")})};
    update(view, jobs);
    QCOMPARE(view.topLevelItem(0)->text(ScheduleView::ColumnNextRun), QStringLiteral("when its condition is met"));

    ContextTranslator translator;
    // Installing the translator posts a LanguageChange event to the application's windows.
    QCoreApplication::installTranslator(&translator);
    auto remove = qScopeGuard([&translator] { QCoreApplication::removeTranslator(&translator); });
    // The application hands the change to its windows as a posted event.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    // The header is remade as soon as the posted event is delivered.
    QCOMPARE(view.headerItem()->text(ScheduleView::ColumnName), QStringLiteral("ScheduleView:Name"));
    QCOMPARE(view.headerItem()->text(ScheduleView::ColumnLastResult), QStringLiteral("ScheduleView:Last Result"));

    // The job list is the same; the texts made from it are made again.
    update(view, jobs);
    // The contexts tell where the texts come from: the next-run text from OverviewText, the task
    // name from TypeInfo.
    QCOMPARE(view.topLevelItem(0)->text(ScheduleView::ColumnNextRun),
             QStringLiteral("OverviewText:when its condition is met"));
    // The unchanged-list rule must not keep the old texts here: the job list is the same, but the
    // texts made from it are not.
    QCOMPARE(view.topLevelItem(0)->child(0)->text(ScheduleView::ColumnName), QStringLiteral("TypeInfo:Standby"));
}

// Every column but the name must be exactly as wide as its content after each update.
void TestScheduleView::columnsFitWhatTheyShow()
{
    ScheduleView view;
    view.resize(900, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Fitting again changes nothing when the columns already fit.
    const auto fitted = [&view] {
        for (int column = 0; column < ScheduleView::ColumnCount; ++column) {
            if (column == ScheduleView::ColumnName)
                continue;
            const int width = view.columnWidth(column);
            view.resizeColumnToContents(column);
            if (view.columnWidth(column) != width)
                return false;
        }
        return true;
    };

    update(view,
           {job("Name='A' TriggerState='0'", {task("Type='RunProgram' Performed='1' ExitCode='0' LastRes='1'")})});
    QVERIFY(fitted());
    const int before = view.columnWidth(ScheduleView::ColumnLastResult);

    // A longer text widens its column with the same refresh.
    update(view, {job("Name='A' TriggerState='0'",
                      {task("Type='RunProgram' Performed='1' ExitCode='-2147483648' LastRes='0'")})});
    QVERIFY(fitted());
    QVERIFY(view.columnWidth(ScheduleView::ColumnLastResult) > before);
}

// With a long job name and the longest texts the other columns show, the name column must still be
// the widest and all columns must fit the viewport.
void TestScheduleView::nameColumnGetsTheRoom()
{
    // At the width of a small window, with the longest words the other columns show.
    ScheduleView view;
    view.resize(760, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    update(view, {job("Name='Nightly backup of the home folders' TriggerState='4' LastRun='2024-03-04T22:00:00'",
                      {task("Type='RunProgram' Path='/usr/bin/rsync' Args='-a /home/ /backup/' Performed='1' "
                            "ExitCode='-2147483648' LastRes='0' LastRun='2024-03-04T22:00:00' UsedUp='1'"),
                       task("Type='Standby'")})});
    int others = 0;
    for (int column = 0; column < ScheduleView::ColumnCount; ++column) {
        if (column != ScheduleView::ColumnName)
            others = qMax(others, view.columnWidth(column));
    }
    QVERIFY2(
        view.columnWidth(ScheduleView::ColumnName) > others,
        qPrintable(
            QStringLiteral("name %1, widest other %2").arg(view.columnWidth(ScheduleView::ColumnName)).arg(others)));
    // Nothing runs over the right edge.
    int total = 0;
    for (int column = 0; column < ScheduleView::ColumnCount; ++column)
        total += view.columnWidth(column);
    // A sum above the viewport width would put the last columns past the right edge.
    QVERIFY(total <= view.viewport()->width());
}

// Two views are fed the same jobs, one as plain text and one wrapped in foreign elements; their
// snapshots must match after each of four lists.
void TestScheduleView::textAndElementShowTheSame()
{
    const QString run = QStringLiteral("Type='RunProgram' Enabled='1' Performed='1' ExitCode='-2' Running='1' "
                                       "LastRun='2024-03-04T22:00:01' LastRes='0'");
    // The lists grow, shrink and end empty, so the paths that reuse, add and remove rows are
    // compared too.
    const QList<QStringList> lists{
        {job("Name='A' Enabled='1' TriggerState='1' NextRun='' LastRun=''", {task(run), task("Type='Odd'")}),
         job("Enabled='0' TriggerState='0' NextRun='2024-03-05T10:00:00' LastRun='2024-03-04T10:00:00'")},
        {job("Name='A &amp; B' Enabled='0'", {task("Type='Standby' Running='0' Performed='1' LastRes='1'")}),
         job("Name='C'", {task(run), task(run), task("Type='WakeUp' Enabled='x'")}), job("Name='D'")},
        {job("Name='E'", {task(run)})},
        {}};

    ScheduleView fromElement;
    ScheduleView fromText;
    for (const QStringList &jobs : lists) {
        update(fromElement, jobs);
        // Elements other than jobs and tasks are passed over, wherever they are.
        fromText.updateJobList(QStringLiteral("<Response Type='Refresh'><Cpu Value='3'/><JobList>%1<Other/></JobList>"
                                              "</Response>")
                                   .arg(jobs.join(QString()).replace("<Job ", "<Other><Job/></Other><Job ")));
        QCOMPARE(snapshot(fromText), snapshot(fromElement));
    }
}

// Starting from jobs A, B and C with two tasks each, what a text that is not a whole list leaves
// in place.
void TestScheduleView::textWithoutAWholeListRemovesNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("tasksOfFirst");

    const QStringList unchanged{"A", "B", "C"};
    // No JobList, text that is not XML, and no text at all change nothing.
    QTest::newRow("no job list") << "<Response Type='Refresh'><Cpu Value='3'/></Response>" << unchanged << 2;
    QTest::newRow("not XML") << "JobList" << unchanged << 2;
    QTest::newRow("empty") << QString() << unchanged << 2;
    // The rows read so far are shown; a job cut off keeps the task rows it did not reach.
    QTest::newRow("cut off in a job") << "<JobList><Job Name='X'><Task Type='Standby'/><Ta"
                                      << QStringList{"X", "B", "C"} << 2;
    // X is closed with no tasks, so its task rows go; B and C stay because the list was not whole.
    QTest::newRow("cut off after a job") << "<Response><JobList><Job Name='X'/>" << QStringList{"X", "B", "C"} << 0;
    // A closed JobList is not enough: the rest of the response must read too before surplus jobs
    // go.
    QTest::newRow("broken after the list")
        << "<Response><JobList><Job Name='X'/></JobList></Oops>" << QStringList{"X", "B", "C"} << 0;
    // Only a whole response removes B and C.
    QTest::newRow("whole") << "<Response><JobList><Job Name='X'/></JobList></Response>" << QStringList{"X"} << 0;
}

void TestScheduleView::textWithoutAWholeListRemovesNothing()
{
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    QFETCH(int, tasksOfFirst);

    ScheduleView view;
    const QStringList tasks{task("Type='Standby'"), task("Type='Restart'")};
    update(view, {job("Name='A'", tasks), job("Name='B'", tasks), job("Name='C'", tasks)});
    view.updateJobList(text);

    QStringList shown;
    for (int n = 0; n < view.topLevelItemCount(); ++n)
        shown << view.topLevelItem(n)->text(ScheduleView::ColumnName);
    QCOMPARE(shown, names);
    // The first row's task count shows whether the cut-off job was taken as complete.
    QCOMPARE(view.topLevelItem(0)->childCount(), tasksOfFirst);
}

// top is the job's position; sub is the task's position, or -1 for the job row itself.
void TestScheduleView::addressing_data()
{
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("sub");
    QTest::addColumn<int>("column");
    QTest::newRow("job, by its name") << 1 << -1 << int(ScheduleView::ColumnName);
    QTest::newRow("job, by its icon") << 0 << -1 << int(ScheduleView::ColumnIcon);
    QTest::newRow("task, by its last run") << 1 << 2 << int(ScheduleView::ColumnLastRun);
    QTest::newRow("task, by its running icon") << 0 << 0 << int(ScheduleView::ColumnRunning);
}

void TestScheduleView::addressing()
{
    QFETCH(int, top);
    QFETCH(int, sub);
    QFETCH(int, column);

    ScheduleView view;
    const QStringList tasks{task("Type='Standby'"), task("Type='Standby'"), task("Type='Standby'")};
    update(view, {job("Name='A'", tasks), job("Name='B'", tasks)});
    // A job row is chosen directly, a task row through its job.
    QTreeWidgetItem *row = sub < 0 ? view.topLevelItem(top) : view.topLevelItem(top)->child(sub);

    // On the enabled icon a double click toggles; anywhere else it edits.
    view.setCurrentItem(row, ScheduleView::ColumnEnabled);
    // The address does not depend on the column; the double-click action does.
    QCOMPARE(view.currentAddress(), (JobAddress{top, sub}));
    QCOMPARE(view.doubleClickAction(), JobAction::ToggleStatus);
    view.setCurrentItem(row, column);
    QCOMPARE(view.currentAddress(), (JobAddress{top, sub}));
    QCOMPARE(view.doubleClickAction(), JobAction::Edit);
}

// Choosing a row through the accessible table must make it current, not only selected.
void TestScheduleView::rowChosenThroughAccessibilityBecomesCurrent()
{
    ScheduleView view;
    update(view, {job("Name='A'"), job("Name='B'", {task("Type='Standby'")})});
    // The window enables its buttons when the selection changes: by then the row must be current.
    bool lastHeardCurrent = false;
    // Connected before the choice, so the lambda sees the state at the moment the selection
    // changes.
    connect(&view, &QTreeWidget::itemSelectionChanged, this,
            [&] { lastHeardCurrent = view.currentAddress().has_value(); });
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(&view);
    QVERIFY(table && table->tableInterface());
    // Job A has no tasks, so the second row is job B.
    QVERIFY(table->tableInterface()->selectRow(1));
    QVERIFY(view.currentAddress());
    QCOMPARE(view.currentAddress()->top, 1);
    QCOMPARE(view.currentAddress()->sub, -1);
    QVERIFY(lastHeardCurrent);
}

// An empty view, an invalid index and a cleared current item all give no address and no action.
void TestScheduleView::nothingCurrentSendsNothing()
{
    ScheduleView view;
    QVERIFY(!view.currentAddress());
    QVERIFY(!view.doubleClickAction());
    QVERIFY(!ScheduleView::addressOf(QModelIndex()));

    update(view, {job("Name='A'", {task("Type='Standby'")})});
    view.setCurrentItem(nullptr);
    QVERIFY(!view.currentAddress());
    QVERIFY(!view.doubleClickAction());
}

void TestScheduleView::doubleClickEmitsAndPassesOn()
{
    Parent parent;
    // Owned by parent, which deletes it at the end of the test.
    auto *view = new ScheduleView(&parent);
    parent.resize(800, 400);
    view->resize(800, 400);
    update(*view, {job("Name='A'", {task("Type='Standby'")}), job("Name='B'")});
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));

    QSignalSpy spy(view, &ScheduleView::doubleClicked);
    QTreeWidgetItem *row = view->topLevelItem(0);
    // Five pixels into the name column of the first job's row.
    const QPoint name =
        view->visualItemRect(row).topLeft() + QPoint(view->header()->sectionPosition(ScheduleView::ColumnName) + 5, 5);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, name);

    QCOMPARE(spy.count(), 1);
    // The view emits its own signal and still lets the event reach the parent.
    QCOMPARE(parent.doubleClicks, 1);
    // The window acts on the row under the click, and the row stays open.
    QCOMPARE(view->currentItem(), row);
    // A tree view folds or unfolds a row on a double click by default; the row must stay open
    // here.
    QVERIFY(row->isExpanded());
    QCOMPARE(view->currentAddress(), (JobAddress{0, -1}));
    QCOMPARE(view->doubleClickAction(), JobAction::Edit);

    // Below the rows the current row stays what it was.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, QPoint(name.x(), view->viewport()->height() - 5));
    // A click below the rows still emits, and the window then acts on the row that was current.
    QCOMPARE(spy.count(), 2);
    QCOMPARE(view->currentAddress(), (JobAddress{0, -1}));
    QCOMPARE(view->doubleClickAction(), JobAction::Edit);
}

QTEST_MAIN(TestScheduleView)
#include "TestScheduleView.moc"
