#pragma once

#include "protocol/TcpPort.h"

#include <QString>
#include <QStringList>

#include <optional>

// Where the service is and how long to wait for it.
struct ConnectionOptions
{
    static constexpr int DefaultTimeoutMs = 10000;

    // Empty: the usual place of the local socket.
    QString socketPath;
    // TCP when a host or a port is given; a port alone means this machine.
    QString host;
    int port = 0;
    // The password a TCP client may be asked for; "-" reads it from standard input.
    QString passwordFile;
    int timeoutMs = DefaultTimeoutMs;
    // How long to keep trying while another client holds the service; 0: give up at once.
    int waitMs = 0;
    // The window of the usage figures "status" shows; it waits that long (and a little
    // more) after connecting, so that its own start is not in them. Tests shorten it.
    int usageWindowMs = DefaultUsageWindowMs;
    static constexpr int DefaultUsageWindowMs = 1000;

    bool useTcp() const { return !host.isEmpty() || port != 0; }
    QString tcpHost() const { return host.isEmpty() ? QStringLiteral("127.0.0.1") : host; }
    int tcpPort() const { return port != 0 ? port : TcpPort::Default; }
};

// vestrelctl's command line: connection options, one command, its arguments and its own
// options. Connection options may stand before or after the command; after "settings",
// --port and --password-file are the new settings, so connection options go first there.
struct CtlArguments
{
    // Without the program name. Never fails loudly: a mistake leaves error set.
    static CtlArguments parse(const QStringList &arguments);

    bool isValid() const { return error.isEmpty(); }
    // A JOB argument: a position, unless it is not a number or --by-name was given.
    bool jobIsPosition() const;
    int jobPosition() const;
    QString jobName() const { return positionals.value(0); }
    // -1 for the whole job.
    int taskPosition() const;

    QString error;
    bool help = false;
    bool version = false;
    // Says on standard error where it connects.
    bool verbose = false;
    QString command;
    QStringList positionals;
    ConnectionOptions connection;

    // status
    bool xml = false;
    bool json = false;
    // show, start, stop, toggle, remove
    bool byName = false;
    // replace
    QString oldName;
    // create, replace: send a document that has errors all the same
    bool force = false;
    // check: warnings fail too
    bool strict = false;
    // settings
    std::optional<int> newPort;
    std::optional<bool> remoteAccess;
    std::optional<qint64> bandwidthKbit;
    std::optional<QString> newPasswordFile;
    bool clearLog = false;
    std::optional<int> keepLogDays;
    std::optional<int> historyUses;
    std::optional<int> historyDays;
    std::optional<int> historyMegabytes;
    std::optional<QString> metricsFile;
    // history
    std::optional<int> historyCount;
    bool failedOnly = false;
    std::optional<QString> since;
    // apply: remove the jobs no document names; change nothing; show the change
    bool prune = false;
    bool checkOnly = false;
    bool diff = false;
    // export: keep the fields the service writes as jobs run
    bool allFields = false;

    bool changesSettings() const
    {
        return newPort || remoteAccess || bandwidthKbit || newPasswordFile || clearLog || keepLogDays || historyUses ||
               historyDays || historyMegabytes || metricsFile;
    }
};
