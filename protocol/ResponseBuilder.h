#pragma once

#include "protocol/OccupiedResponse.h"
#include "protocol/SettingsResponse.h"
#include "protocol/UsageFigure.h"

#include <QString>

// The text of every answer the service sends. Values are escaped, so any job name, log
// line or process name arrives intact at a client's parser; attribute values are
// single-quoted.
class ResponseBuilder
{
public:
    // clientId: who is connected ("user@host").
    static QString occupied(const QString &clientId);
    // Fields left empty are left out.
    static QString occupied(const OccupiedResponse &occupant);
    // reason: MessageType::RemoteAccessOff or NoPassword; empty says none.
    static QString remoteAccessDisabled(QLatin1String reason = QLatin1String());
    // reason: MessageType::NotAdministrator.
    static QString notAllowed(QLatin1String reason);
    static QString authorizationRequired();
    static QString authorizationFailed();
    // retryAfterSeconds: whole seconds, rounded up, before a password is checked again.
    static QString tooManyAttempts(int retryAfterSeconds);
    // The four usage figures in percent (-1 for a probe the service lacks) and the job list
    // as JobListWriter writes it.
    static QString refresh(int cpu, int ram, int hdd, int net, const QString &jobList);
    // The same with each figure's window and time (left out where the window is below 0).
    static QString refresh(const UsageFigures &figures, const QString &jobList);
    // One event log line: the time, a TAB and the text.
    static QString log(const QString &line);
    // task: the request's Sub, echoed; jobDocument: empty when there is no job at the position.
    static QString edit(int task, const QString &jobDocument);
    // names: every name followed by a comma.
    static QString processList(const QString &names);
    static QString settings(const SettingsResponse &settings);
};
