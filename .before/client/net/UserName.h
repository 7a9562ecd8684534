#pragma once

#include <QString>
#include <QStringList>

// The name the client gives the service for the person using it.
class UserName
{
public:
    // From the environment first, else from the account the client runs as.
    static QString current();
    // The first entry ("NAME=value", in environment order) matching USERNAME, USER,
    // USERDOMAIN, HOSTNAME, DOMAINNAME, tried in that order; empty when none matches.
    static QString fromEnvironment(const QStringList &environment);
    // The login name of a user account.
    static QString ofAccount(uint uid);
};
