/*
 * Finds the administrators group as the first of the candidates that exists, looking it up anew on
 * each call. isAdministrator admits uid 0 at once, otherwise fetches every group of the user and
 * compares each with that group's id.
 */
#include "common/AdminGroup.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace {

// Order matters: when both exist, "sudo" is used.
const char *const kCandidates[] = {"sudo", "wheel"};

} // namespace

QString AdminGroup::name()
{
    for (const char *candidate : kCandidates) {
        if (::getgrnam(candidate))
            return QString::fromLatin1(candidate);
    }
    return {};
}

qint64 AdminGroup::gid()
{
    for (const char *candidate : kCandidates) {
        if (const group *entry = ::getgrnam(candidate))
            return entry->gr_gid;
    }
    return -1;
}

bool AdminGroup::isAdministrator(uid_t uid)
{
    if (uid == 0)
        return true;
    const qint64 adminGid = gid();
    if (adminGid < 0)
        return false;
    const passwd *user = ::getpwuid(uid);
    if (!user)
        return false;
    // Room for 32 groups first; when too few, the second call uses the count the first one left.
    int count = 32;
    std::vector<gid_t> groups(count);
    // getgrouplist includes this primary group in the list, so a user whose primary group is the
    // administrators group counts.
    const gid_t primary = user->pw_gid;
    if (::getgrouplist(user->pw_name, primary, groups.data(), &count) < 0) {
        groups.resize(count);
        if (::getgrouplist(user->pw_name, primary, groups.data(), &count) < 0)
            return false;
    }
    groups.resize(count);
    for (gid_t g : groups) {
        // Both sides are compared as qint64, so the -1 sentinel never matches a real group id.
        if (qint64(g) == adminGid)
            return true;
    }
    return false;
}
