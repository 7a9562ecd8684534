#pragma once

#include <QString>

#include <optional>
#include <sys/types.h>
#include <vector>

// An account of this machine, as a program started on its behalf needs it: who it is,
// its groups, its home and its shell.
struct UserAccount
{
    QString name;
    uid_t uid = 0;
    gid_t gid = 0;
    // Every group the account belongs to, its primary group included.
    std::vector<gid_t> groups;
    QString home;
    QString shell;

    // Nothing, with error set, when no account has that name or the account database
    // cannot be read.
    static std::optional<UserAccount> lookup(const QString &name, QString *error);

    // The account the service itself runs as (its effective user). Tests may pretend to be
    // someone else; std::nullopt restores the truth.
    static uid_t serviceUid();
    static void setServiceUidForTests(std::optional<uid_t> uid);
};
