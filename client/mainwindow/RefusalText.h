#pragma once

#include <QCoreApplication>
#include <QString>

// Why the service turned the client away, and what the user can do about it. Each text says
// only what the service's answer shows: a "wrong password" only after a password was checked.
class RefusalText
{
    Q_DECLARE_TR_FUNCTIONS(RefusalText)

public:
    // reason: the answer's Reason (RemoteAccessOff, NoPassword), empty from a service that
    // does not say which.
    static QString remoteAccessDisabled(const QString &reason);
    static QString localAccessRefused();
};
