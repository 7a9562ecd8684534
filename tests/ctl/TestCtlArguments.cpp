/*
 * Tests how vestrelctl's arguments are parsed, using Qt Test data tables. valid() parses each
 * argument list and compares a one-line summary with the expected text. invalid() checks that
 * parsing fails and that the error contains a given fragment. jobAndTaskPositions checks when the
 * job argument is read as a position and when as a name. everyCommandIsDocumentedAndRuns walks the
 * command table to cross-check lookup, help text, handlers and minimum arguments against each
 * other.
 */
#include "ctl/CtlArguments.h"
#include "ctl/CtlCommand.h"
#include "ctl/CtlHelp.h"

#include <QRegularExpression>
#include <QTest>

namespace {

// The parsed arguments as one line, naming only what differs from the defaults.
QString summary(const CtlArguments &args)
{
    // The command comes first, or "-" when there is none, as for bare help or --version.
    // Positionals follow in brackets, then fields in a fixed order whatever the argument order, so
    // "status --json --wait 2.5" reads "status wait=2500 json".
    QStringList parts;
    parts << (args.command.isEmpty() ? QStringLiteral("-") : args.command);
    if (!args.positionals.isEmpty())
        parts << QLatin1Char('[') + args.positionals.join(QLatin1Char(',')) + QLatin1Char(']');
    const ConnectionOptions &c = args.connection;
    if (!c.socketPath.isEmpty())
        parts << QStringLiteral("socket=") + c.socketPath;
    if (!c.host.isEmpty())
        parts << QStringLiteral("host=") + c.host;
    if (c.port != 0)
        parts << QStringLiteral("port=%1").arg(c.port);
    if (!c.passwordFile.isEmpty())
        parts << QStringLiteral("password=") + c.passwordFile;
    // Timeouts and waits show in milliseconds, as the rows expect: --timeout=2.5 appears as
    // timeout=2500.
    if (c.timeoutMs != ConnectionOptions::DefaultTimeoutMs)
        parts << QStringLiteral("timeout=%1").arg(c.timeoutMs);
    if (c.waitMs != 0)
        parts << QStringLiteral("wait=%1").arg(c.waitMs);
    if (args.help)
        parts << QStringLiteral("help");
    if (args.version)
        parts << QStringLiteral("version");
    if (args.verbose)
        parts << QStringLiteral("verbose");
    if (args.xml)
        parts << QStringLiteral("xml");
    if (args.json)
        parts << QStringLiteral("json");
    if (args.byName)
        parts << QStringLiteral("byName");
    if (!args.oldName.isEmpty())
        parts << QStringLiteral("oldName=") + args.oldName;
    if (args.force)
        parts << QStringLiteral("force");
    if (args.strict)
        parts << QStringLiteral("strict");
    // Optional settings appear whenever they are set, even to 0 or empty. This is why keepLogs=0
    // and metrics='' can be told apart from absent values.
    if (args.newPort)
        parts << QStringLiteral("newPort=%1").arg(*args.newPort);
    if (args.remoteAccess)
        parts << QStringLiteral("remote=%1").arg(*args.remoteAccess ? "on" : "off");
    if (args.bandwidthKbit)
        parts << QStringLiteral("bandwidth=%1").arg(*args.bandwidthKbit);
    if (args.keepLogDays)
        parts << QStringLiteral("keepLogs=%1").arg(*args.keepLogDays);
    if (args.newPasswordFile)
        parts << QStringLiteral("newPassword=") + *args.newPasswordFile;
    if (args.clearLog)
        parts << QStringLiteral("clearLog");
    // The quotes keep an empty path or one containing spaces readable in the summary.
    if (args.metricsFile)
        parts << QStringLiteral("metrics='%1'").arg(*args.metricsFile);
    return parts.join(QLatin1Char(' '));
}

} // namespace

// Each private slot is run by Qt Test as a test function, and every _data slot feeds the rows of
// its namesake.
class TestCtlArguments : public QObject
{
    Q_OBJECT

private slots:
    void valid_data();
    void valid();
    void invalid_data();
    void invalid();
    void jobAndTaskPositions();
    void everyCommandIsDocumentedAndRuns();
};

// Connection options may stand before or after the command. In the settings rows, --port and
// --password-file after the command become the new values (newPort, newPassword), while before it
// they set the connection.
void TestCtlArguments::valid_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << QStringList{"status"} << "status";
    QTest::newRow("socket and own option")
        << QStringList{"--socket", "/x/s", "status", "--xml"} << "status socket=/x/s xml";
    QTest::newRow("connection after command")
        << QStringList{"status", "--host", "h", "--port", "9000"} << "status host=h port=9000";
    QTest::newRow("inline values") << QStringList{"--host=h", "--timeout=2.5", "log"} << "log host=h timeout=2500";
    QTest::newRow("settings: new values after the command")
        << QStringList{"--host=h", "--port=9000", "--password-file", "cur",  "settings",        "--port", "5000",
                       "--remote", "off",         "--bandwidth",     "1000", "--password-file", "pw",     "--clear-log"}
        << "settings host=h port=9000 password=cur newPort=5000 remote=off bandwidth=1000 newPassword=pw clearLog";
    // 1025 and 56 are the lowest values accepted; invalid_data rejects 1024 and 55.
    QTest::newRow("settings: limits") << QStringList{"settings", "--port", "1025", "--bandwidth", "56"}
                                      << "settings newPort=1025 bandwidth=56";
    // "ON" is accepted regardless of case and shown as on.
    QTest::newRow("settings: upper limits")
        << QStringList{"settings", "--port", "65535", "--remote", "ON"} << "settings newPort=65535 remote=on";
    QTest::newRow("settings: keep logs forever") << QStringList{"settings", "--keep-logs", "0"} << "settings keepLogs=0";
    QTest::newRow("settings: keep logs longest") << QStringList{"settings", "--keep-logs=36500"}
                                                 << "settings keepLogs=36500";
    QTest::newRow("settings: metrics file, json")
        << QStringList{"settings", "--metrics-file", "/var/lib/node exporter/v.prom", "--json"}
        << "settings json metrics='/var/lib/node exporter/v.prom'";
    QTest::newRow("settings: metrics off") << QStringList{"settings", "--metrics-file="} << "settings metrics=''";
    QTest::newRow("job and task") << QStringList{"stop", "Nightly", "1"} << "stop [Nightly,1]";
    QTest::newRow("by name") << QStringList{"toggle", "--by-name", "12"} << "toggle [12] byName";
    QTest::newRow("old name") << QStringList{"replace", "f.xml", "--old-name", "Old"} << "replace [f.xml] oldName=Old";
    QTest::newRow("stdin file") << QStringList{"create", "-"} << "create [-]";
    QTest::newRow("force") << QStringList{"replace", "--force", "f.xml"} << "replace [f.xml] force";
    QTest::newRow("check, strict") << QStringList{"check", "a.xml", "-", "--strict"} << "check [a.xml,-] strict";
    // After "--", an argument starting with '-' is taken as a positional, not an option.
    QTest::newRow("after --") << QStringList{"show", "--", "-weird"} << "show [-weird]";
    QTest::newRow("port alone") << QStringList{"--port", "54211", "status"} << "status port=54211";
    QTest::newRow("wait, after the command") << QStringList{"status", "--json", "--wait", "2.5"}
                                             << "status wait=2500 json";
    // A wait of 0 equals the default, so nothing shows.
    QTest::newRow("wait 0 is no wait") << QStringList{"--wait=0", "log"} << "log";
    // Bare help has no command, while "help status" makes status the command with the help flag
    // set.
    QTest::newRow("help") << QStringList{"help"} << "- help";
    QTest::newRow("help command") << QStringList{"help", "status"} << "status help";
    QTest::newRow("command --help") << QStringList{"remove", "--help"} << "remove help";
    // -h is accepted even though start still lacks its required JOB.
    QTest::newRow("-h, incomplete command") << QStringList{"start", "-h"} << "start help";
    QTest::newRow("version") << QStringList{"--version"} << "- version";
    QTest::newRow("verbose") << QStringList{"-v", "status"} << "status verbose";
    QTest::newRow("verbose after the command") << QStringList{"log", "--verbose"} << "log verbose";
}

// On failure, the parser's error text is printed.
void TestCtlArguments::valid()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    const CtlArguments args = CtlArguments::parse(arguments);
    QVERIFY2(args.isValid(), qPrintable(args.error));
    QCOMPARE(summary(args), expected);
}

// Each row gives the arguments and a fragment the error must contain. "-1" is read as an unknown
// option, never as a negative job. 2147483648 fails with the same message as 55.
void TestCtlArguments::invalid_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");

    QTest::newRow("nothing") << QStringList{} << "no command";
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << "unknown command";
    QTest::newRow("extra argument") << QStringList{"status", "extra"} << "at most";
    QTest::newRow("missing job") << QStringList{"start"} << "needs more";
    QTest::newRow("task not a number") << QStringList{"start", "1", "x"} << "TASK";
    QTest::newRow("negative job") << QStringList{"start", "-1"} << "knows no option -1";
    QTest::newRow("flag with value") << QStringList{"status", "--xml=1"} << "takes no value";
    QTest::newRow("option of another command") << QStringList{"log", "--xml"} << "knows no option";
    QTest::newRow("strict is for check") << QStringList{"create", "f.xml", "--strict"} << "knows no option";
    QTest::newRow("check without a file") << QStringList{"check"} << "needs more";
    QTest::newRow("new port too low") << QStringList{"settings", "--port", "1024"} << "1025";
    QTest::newRow("new port too high") << QStringList{"settings", "--port", "65536"} << "1025";
    // A connection port has its own range, 1 to 65535, apart from the 1025 lower limit for a new
    // service port.
    QTest::newRow("connection port 0") << QStringList{"--port", "0", "status"} << "1 to 65535";
    QTest::newRow("remote maybe") << QStringList{"settings", "--remote", "maybe"} << "on or off";
    QTest::newRow("bandwidth 55") << QStringList{"settings", "--bandwidth", "55"} << "56";
    QTest::newRow("bandwidth too large") << QStringList{"settings", "--bandwidth", "2147483648"} << "56";
    QTest::newRow("keep logs too long") << QStringList{"settings", "--keep-logs", "36501"} << "0 keeps every day";
    QTest::newRow("keep logs negative") << QStringList{"settings", "--keep-logs", "-1"} << "--keep-logs";
    QTest::newRow("keep logs no number") << QStringList{"settings", "--keep-logs", "ninety"} << "0 keeps every day";
    // The service runs as root: a relative path would land in whatever folder it runs in.
    QTest::newRow("metrics file relative") << QStringList{"settings", "--metrics-file", "v.prom"} << "absolute path";
    QTest::newRow("metrics file a folder") << QStringList{"settings", "--metrics-file", "/var/lib/"} << "absolute path";
    QTest::newRow("metrics file line break") << QStringList{"settings", "--metrics-file", "/a\nb"} << "absolute path";
    QTest::newRow("timeout 0") << QStringList{"--timeout", "0", "status"} << "--timeout";
    QTest::newRow("timeout nan") << QStringList{"--timeout", "nan", "status"} << "--timeout";
    QTest::newRow("wait negative") << QStringList{"--wait", "-1", "status"} << "--wait takes seconds from 0";
    QTest::newRow("wait words") << QStringList{"--wait", "long", "status"} << "--wait takes seconds";
    QTest::newRow("xml and json") << QStringList{"status", "--xml", "--json"} << "cannot be combined";
    QTest::newRow("socket and host") << QStringList{"--socket", "/s", "--host", "h", "status"} << "cannot be combined";
    QTest::newRow("value missing") << QStringList{"status", "--host"} << "needs a value";
    QTest::newRow("empty job") << QStringList{"show", ""} << "JOB must not be empty";
    QTest::newRow("help of nothing") << QStringList{"help", "nope"} << "unknown command";
    QTest::newRow("empty old name") << QStringList{"replace", "f", "--old-name", ""} << "--old-name";
}

// When parsing wrongly succeeds, the summary of what was parsed is printed.
void TestCtlArguments::invalid()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const CtlArguments args = CtlArguments::parse(arguments);
    QVERIFY2(!args.isValid(), qPrintable(summary(args)));
    QVERIFY2(args.error.contains(error), qPrintable(args.error));
}

// Leading zeros are dropped, so "007" is position 7; without a task argument, taskPosition is -1.
void TestCtlArguments::jobAndTaskPositions()
{
    CtlArguments args = CtlArguments::parse({"start", "007", "2"});
    QVERIFY(args.jobIsPosition());
    QCOMPARE(args.jobPosition(), 7);
    QCOMPARE(args.taskPosition(), 2);

    args = CtlArguments::parse({"start", "Nightly"});
    QVERIFY(!args.jobIsPosition());
    QCOMPARE(args.jobName(), QStringLiteral("Nightly"));
    QCOMPARE(args.taskPosition(), -1);

    // A job whose name is a number is reached by name only when asked to.
    args = CtlArguments::parse({"start", "--by-name", "2024"});
    QVERIFY(!args.jobIsPosition());
    QCOMPARE(args.jobName(), QStringLiteral("2024"));

    // Too many digits for a position: a name, never an overflowing number.
    args = CtlArguments::parse({"start", "99999999999"});
    QVERIFY(!args.jobIsPosition());
}

// For every table entry: find returns that same entry, and its help begins with the usage line.
// The synopsis appears exactly once in the general help, at the start of a line after two spaces
// and followed by a description. Only help has no handler, and the command name plus minArguments
// copies of "1" must parse, so the minimum really is enough.
void TestCtlArguments::everyCommandIsDocumentedAndRuns()
{
    const QString general = CtlHelp::general();
    for (const CtlCommand &command : CtlCommand::table()) {
        const QString name = QString::fromLatin1(command.name);
        QCOMPARE(CtlCommand::find(name), &command);
        QVERIFY2(CtlHelp::command(name).startsWith(QStringLiteral("Usage: vestrelctl ") + name), command.name);
        // Listed once in the general help.
        const QRegularExpression listed(QStringLiteral("^  ") + QRegularExpression::escape(command.synopsis) +
                                            QStringLiteral(" +\\S"),
                                        QRegularExpression::MultilineOption);
        QCOMPARE(general.count(listed), 1);
        // Everything but "help" talks to the service.
        QCOMPARE(command.handler != nullptr, name != QLatin1String("help"));
        // QStringList(n, "1") holds n copies of "1", one for each required argument.
        const CtlArguments args = CtlArguments::parse(QStringList{name} + QStringList(command.minArguments, "1"));
        QVERIFY2(args.isValid(), qPrintable(args.error));
    }
    // Lookup is case-sensitive: "Status" finds nothing.
    QVERIFY(!CtlCommand::find(QStringLiteral("Status")));
}

// Runs the tests with a QCoreApplication, without any GUI.
QTEST_GUILESS_MAIN(TestCtlArguments)
#include "TestCtlArguments.moc"
