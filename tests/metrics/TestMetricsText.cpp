/*
 * Checks MetricsText against the text exposition format as a textfile collector reads it.
 * escapeLabelValue is tested alone and inside render. One test pins the whole output for a two-job
 * snapshot. Another test parses the output of a snapshot built to break it, checking that HELP,
 * TYPE and sample lines stay in order, carry their prefix and follow the counter naming rule.
 */
#include "metrics/MetricsText.h"

#include <QRegularExpression>
#include <QTest>

// The text exposition format as a textfile collector parses it: families with HELP and
// TYPE, names with their units, and label values that survive any job name.
class TestMetricsText : public QObject
{
    Q_OBJECT

private slots:
    void labelValuesAreEscaped_data();
    void labelValuesAreEscaped();
    void wholeFileForOneJob();
    void everySampleBelongsToTheFamilyAboveIt();
};

// Only backslash, double quote and line feed are escaped; tab and non-ASCII characters pass
// through unchanged.
void TestMetricsText::labelValuesAreEscaped_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("plain") << "Nightly backup" << "Nightly backup";
    QTest::newRow("quotes and backslash") << "Bad \"one\"\\x" << "Bad \\\"one\\\"\\\\x";
    QTest::newRow("line feed") << "two\nlines" << "two\\nlines";
    // Braces, commas and equals signs are only text inside the quotes.
    QTest::newRow("label syntax") << "a\",job_name=\"b}" << "a\\\",job_name=\\\"b}";
    QTest::newRow("tab and non-ASCII stay") << "t\tä€" << "t\tä€";
}

void TestMetricsText::labelValuesAreEscaped()
{
    QFETCH(QString, name);
    QFETCH(QString, escaped);
    QCOMPARE(MetricsText::escapeLabelValue(name), escaped);

    // The job has no next run and no tasks, so vestrel_job_running is the line where its escaped
    // name is sure to appear.
    MetricsSnapshot snapshot;
    snapshot.jobs.append({name, false, std::nullopt, {}});
    const QString text = QString::fromUtf8(MetricsText::render(snapshot));
    QVERIFY2(text.contains(QStringLiteral("vestrel_job_running{job_name=\"%1\"} 0\n").arg(escaped)), qPrintable(text));
}

void TestMetricsText::wholeFileForOneJob()
{
    MetricsSnapshot snapshot;
    snapshot.version = QStringLiteral("2.1.0");
    snapshot.service = {1, 7};
    // Fields are name, running, next run in Unix seconds, then the task list.
    MetricsSnapshot::Job job{QStringLiteral("Nightly"), true, 1700000300, {}};
    TaskTotals ran;
    ran.successes = 5;
    ran.failures = 2;
    // Start and end give a duration of 12345 ms, printed as 12.345 seconds, and timestamps are
    // printed with three decimals, as 1700000012.345.
    ran.lastStartMs = 1700000000000;
    ran.lastEndMs = 1700000012345;
    // Only a signal is set, so the exit code line shows 128 + 15 = 143.
    ran.lastSignal = 15;
    ran.lastSuccessMs = 1699990000500;
    job.tasks.append({1, ran});
    // A task that never ran: counters at zero, no last use.
    job.tasks.append({2, TaskTotals()});
    snapshot.jobs.append(job);
    // Idle has no next run, so it gets only a running line at 0 and is absent from the next-run
    // family.
    snapshot.jobs.append({QStringLiteral("Idle"), false, std::nullopt, {}});

    // Families come in a fixed order, each with HELP and TYPE before its samples; counters are the
    // two _total families.
    QCOMPARE(QString::fromUtf8(MetricsText::render(snapshot)),
             QStringLiteral(
                 "# HELP vestrel_up Whether the service is running: 0 in the file it leaves when it stops.\n"
                 "# TYPE vestrel_up gauge\n"
                 "vestrel_up 1\n"
                 "# HELP vestrel_build_info The version of the service, as a label.\n"
                 "# TYPE vestrel_build_info gauge\n"
                 "vestrel_build_info{version=\"2.1.0\"} 1\n"
                 "# HELP vestrel_jobs How many jobs the service has.\n"
                 "# TYPE vestrel_jobs gauge\n"
                 "vestrel_jobs 2\n"
                 "# HELP vestrel_connected_clients Clients connected to the service (it serves one at a time).\n"
                 "# TYPE vestrel_connected_clients gauge\n"
                 "vestrel_connected_clients 1\n"
                 "# HELP vestrel_failed_logins_total Wrong passwords given by TCP clients since the service started.\n"
                 "# TYPE vestrel_failed_logins_total counter\n"
                 "vestrel_failed_logins_total 7\n"
                 "# HELP vestrel_job_running Whether a task of the job is running.\n"
                 "# TYPE vestrel_job_running gauge\n"
                 "vestrel_job_running{job_name=\"Nightly\"} 1\n"
                 "vestrel_job_running{job_name=\"Idle\"} 0\n"
                 "# HELP vestrel_job_next_run_timestamp_seconds When a trigger of the job plans its next run, in Unix "
                 "seconds; absent when none does.\n"
                 "# TYPE vestrel_job_next_run_timestamp_seconds gauge\n"
                 "vestrel_job_next_run_timestamp_seconds{job_name=\"Nightly\"} 1700000300\n"
                 "# HELP vestrel_job_last_use_start_timestamp_seconds When the task's last ended use started, in Unix "
                 "seconds.\n"
                 "# TYPE vestrel_job_last_use_start_timestamp_seconds gauge\n"
                 "vestrel_job_last_use_start_timestamp_seconds{job_name=\"Nightly\",task=\"1\"} 1700000000.000\n"
                 "# HELP vestrel_job_last_use_end_timestamp_seconds When the task's last use ended, in Unix seconds.\n"
                 "# TYPE vestrel_job_last_use_end_timestamp_seconds gauge\n"
                 "vestrel_job_last_use_end_timestamp_seconds{job_name=\"Nightly\",task=\"1\"} 1700000012.345\n"
                 "# HELP vestrel_job_last_success_timestamp_seconds When the task's last successful use ended, in "
                 "Unix seconds; absent when none has.\n"
                 "# TYPE vestrel_job_last_success_timestamp_seconds gauge\n"
                 "vestrel_job_last_success_timestamp_seconds{job_name=\"Nightly\",task=\"1\"} 1699990000.500\n"
                 "# HELP vestrel_job_last_exit_code The exit code of the task's last use; 128 plus the signal when a "
                 "signal ended it; absent when its program did not start.\n"
                 "# TYPE vestrel_job_last_exit_code gauge\n"
                 "vestrel_job_last_exit_code{job_name=\"Nightly\",task=\"1\"} 143\n"
                 "# HELP vestrel_job_last_duration_seconds How long the task's last use took.\n"
                 "# TYPE vestrel_job_last_duration_seconds gauge\n"
                 "vestrel_job_last_duration_seconds{job_name=\"Nightly\",task=\"1\"} 12.345\n"
                 "# HELP vestrel_job_uses_total Ended uses of the task by result, counted across restarts of the "
                 "service; history limits never lower it.\n"
                 "# TYPE vestrel_job_uses_total counter\n"
                 "vestrel_job_uses_total{job_name=\"Nightly\",task=\"1\",result=\"success\"} 5\n"
                 "vestrel_job_uses_total{job_name=\"Nightly\",task=\"1\",result=\"failure\"} 2\n"
                 "vestrel_job_uses_total{job_name=\"Nightly\",task=\"2\",result=\"success\"} 0\n"
                 "vestrel_job_uses_total{job_name=\"Nightly\",task=\"2\",result=\"failure\"} 0\n"));
}

void TestMetricsText::everySampleBelongsToTheFamilyAboveIt()
{
    // A stopped service with a job whose name is made to break lines and labels.
    MetricsSnapshot snapshot;
    // A stopped service must write vestrel_up 0, checked below.
    snapshot.up = false;
    // A quote in the version must be escaped in the build_info label, or the sample pattern would
    // not match.
    snapshot.version = QStringLiteral("x\"y");
    TaskTotals ran;
    ran.lastStartMs = 0;
    ran.lastEndMs = 1;
    ran.lastExitCode = 0;
    ran.lastSuccessMs = 1;
    // The name tries to start a new TYPE line; its escaped line feeds keep each sample on one
    // line.
    snapshot.jobs.append({QStringLiteral("a\n# TYPE vestrel_up counter\nb"), false, 5, {{1, ran}}});
    const QStringList lines = QString::fromUtf8(MetricsText::render(snapshot)).split(QLatin1Char('\n'));
    // Output ends with a line feed, so the last split element is empty and is left out of the
    // loop.
    QCOMPARE(lines.last(), QString());
    QString family;
    QStringList seen;
    // Matches a metric name, then optional braces of label="value" pairs whose values hold no bare
    // quote or backslash, then a number that may be negative or have decimals.
    static const QRegularExpression sample(QStringLiteral(R"(^([a-z_]+)(\{([a-z_]+="([^"\\]|\\.)*",?)*\})? -?[0-9.]+$)"));
    for (const QString &line : lines.mid(0, lines.size() - 1)) {
        // A HELP line opens a family; each name may be opened only once and must carry the
        // vestrel_ prefix.
        if (line.startsWith(QLatin1String("# HELP "))) {
            family = line.section(QLatin1Char(' '), 2, 2);
            QVERIFY2(!seen.contains(family), qPrintable(family));
            seen << family;
            QVERIFY(family.startsWith(QLatin1String("vestrel_")));
            continue;
        }
        if (line.startsWith(QLatin1String("# TYPE "))) {
            QCOMPARE(line.section(QLatin1Char(' '), 2, 2), family);
            const QString type = line.section(QLatin1Char(' '), 3);
            // The TYPE is counter exactly when the family name ends in _total.
            QCOMPARE(type == QLatin1String("counter"), family.endsWith(QLatin1String("_total")));
            continue;
        }
        const QRegularExpressionMatch match = sample.match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));
        // Each sample must belong to the family opened by the nearest HELP line above it.
        QCOMPARE(match.captured(1), family);
    }
    QVERIFY(lines.contains(QStringLiteral("vestrel_up 0")));
    // The job has a next run, an exit code and a success, so all 13 families appear, the same
    // count as in the whole-file test.
    QCOMPARE(seen.size(), 13);
}

QTEST_GUILESS_MAIN(TestMetricsText)
#include "TestMetricsText.moc"
