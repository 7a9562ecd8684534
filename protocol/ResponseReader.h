#pragma once

#include "protocol/EditResponse.h"
#include "protocol/OccupiedResponse.h"
#include "protocol/RefreshResponse.h"
#include "protocol/SettingsResponse.h"

#include <QString>
#include <QStringList>

#include <optional>

// Reads the answers of the service. Every reader takes the whole message and gives nothing
// when it is not well-formed XML, its root is not a Response, or its Type is not the one
// the reader is for; elements it does not know are skipped. AuthorizationRequired,
// AuthorizationFailed and RemoteAccessDisabled carry nothing but their type().
class ResponseReader
{
public:
    static std::optional<QString> type(const QString &message);

    // The job list is read whole; JobListReader reads it job by job instead.
    static std::optional<RefreshResponse> refresh(const QString &message);
    // Log: one event log line, the time, a TAB and the text.
    static std::optional<QString> logLine(const QString &message);
    // Occupied: who is connected; empty when the service does not say.
    static std::optional<QString> occupiedBy(const QString &message);
    // Occupied, with whatever the service says beyond Info.
    static std::optional<OccupiedResponse> occupied(const QString &message);
    // RemoteAccessDisabled and NotAllowed: why (MessageType::RemoteAccessOff, NoPassword,
    // NotAdministrator); empty when the service does not say.
    static std::optional<QString> refusalReason(const QString &message);
    // TooManyAttempts: the seconds to wait before trying again; 0 when the service does not
    // say or says something that is no count of seconds.
    static std::optional<int> retryAfterSeconds(const QString &message);
    // ProcessList: the names in the service's order, duplicates kept.
    static std::optional<QStringList> processList(const QString &message);
    static std::optional<EditResponse> edit(const QString &message);
    // Settings: nothing, too, without a Data element.
    static std::optional<SettingsResponse> settings(const QString &message);
};
