#pragma once

#include "protocol/SettingsResponse.h"

#include <QString>

// The text of every answer the service sends. Values are escaped, so any job name, log
// line or process name arrives intact at a client's parser; attribute values are
// single-quoted.
class ResponseBuilder
{
public:
    // clientId: who is connected ("user@host").
    static QString occupied(const QString &clientId);
    static QString remoteAccessDisabled();
    static QString authorizationRequired();
    static QString authorizationFailed();
    // retryAfterSeconds: whole seconds, rounded up, before a password is checked again.
    static QString tooManyAttempts(int retryAfterSeconds);
    // The four usage figures in percent (-1 for a probe the service lacks) and the job list
    // as JobListWriter writes it.
    static QString refresh(int cpu, int ram, int hdd, int net, const QString &jobList);
    // One event log line: the time, a TAB and the text.
    static QString log(const QString &line);
    // task: the request's Sub, echoed; jobDocument: empty when there is no job at the position.
    static QString edit(int task, const QString &jobDocument);
    // names: every name followed by a comma.
    static QString processList(const QString &names);
    static QString settings(const SettingsResponse &settings);
};
