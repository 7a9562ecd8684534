#pragma once

#include <QLatin1String>

// The Type of every message. A client sends Request elements, the service answers with
// Response elements; "Refresh", "Edit" and "Settings" name both a request and its answer.
// Letter case counts: "refresh" is no request.
class MessageType
{
public:
    // Requests.
    static constexpr QLatin1String Authorization{"Authorization"};
    static constexpr QLatin1String Refresh{"Refresh"};
    static constexpr QLatin1String Create{"Create"};
    static constexpr QLatin1String Replace{"Replace"};
    static constexpr QLatin1String Edit{"Edit"};
    static constexpr QLatin1String Start{"Start"};
    static constexpr QLatin1String Stop{"Stop"};
    static constexpr QLatin1String ToggleStatus{"ToggleStatus"};
    static constexpr QLatin1String Remove{"Remove"};
    static constexpr QLatin1String ClientInfo{"ClientInfo"};
    static constexpr QLatin1String RefreshProcList{"RefreshProcList"};
    static constexpr QLatin1String Settings{"Settings"};
    static constexpr QLatin1String UpdateSettings{"UpdateSettings"};
    // The recorded uses of a job's tasks; answered by a "History" (HistoryMessages).
    static constexpr QLatin1String History{"History"};
    // A set of creates, replaces and removes taken whole or not at all; answered by an
    // "Apply" (ApplyMessages).
    static constexpr QLatin1String Apply{"Apply"};

    // Answers, besides Refresh, Edit and Settings.
    static constexpr QLatin1String Occupied{"Occupied"};
    static constexpr QLatin1String RemoteAccessDisabled{"RemoteAccessDisabled"};
    // The local socket's peer may not use the service (Reason says why). Older clients
    // know no such answer and only see the connection end.
    static constexpr QLatin1String NotAllowed{"NotAllowed"};
    static constexpr QLatin1String AuthorizationRequired{"AuthorizationRequired"};
    static constexpr QLatin1String AuthorizationFailed{"AuthorizationFailed"};
    // Sent instead of checking a password while its sender has to wait after wrong ones.
    static constexpr QLatin1String TooManyAttempts{"TooManyAttempts"};
    static constexpr QLatin1String Log{"Log"};

    // The Reason of a RemoteAccessDisabled or NotAllowed answer.
    static constexpr QLatin1String RemoteAccessOff{"RemoteAccessOff"};
    static constexpr QLatin1String NoPassword{"NoPassword"};
    static constexpr QLatin1String NotAdministrator{"NotAdministrator"};
    static constexpr QLatin1String ProcessList{"ProcessList"};
};
