#pragma once

#include "net/JobAction.h"
#include "net/JobAddress.h"

#include <QString>

// The text of every request the client sends to the service. Values from outside are
// escaped, so whatever they hold the request stays well-formed.
class RequestText
{
public:
    // Usage figures, job list and new log lines; rateMs is how often the client asks.
    static QString refresh(int rateMs);
    static QString refreshProcessList();
    // Who is connecting, for the service's log and for a second client that is turned away.
    static QString clientInfo(const QString &user, const QString &host);
    // The answer to "AuthorizationRequired": the digest of the password, never the password.
    static QString authorization(const QString &password);
    static QString jobAction(JobAction action, const JobAddress &address);

    // What the service compares: SHA-1 of the UTF-8 password, 40 lower-case hex digits.
    static QString passwordDigest(const QString &password);
};
