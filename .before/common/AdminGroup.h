#pragma once

#include <QString>

#include <sys/types.h>

// Who counts as an administrator of this machine: root, or a member of the
// administrators group (the first of "sudo", "wheel" that exists). The service admits
// local clients by this rule, and the control client uses it to tell the user.
class AdminGroup
{
public:
    // The administrators group's name, or empty when neither exists.
    static QString name();
    // -1 when there is no administrators group.
    static qint64 gid();
    static bool isAdministrator(uid_t uid);
};
