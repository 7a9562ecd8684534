/*
 * Looks up a local account by name through getpwnam_r and getgrouplist, filling in its ids, home,
 * shell and group ids, or returning nullopt with an optional message. It also keeps a process-wide
 * uid that tests can set in place of the effective uid.
 */
#include "platform/UserAccount.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {

std::optional<uid_t> g_serviceUid;

} // namespace

std::optional<UserAccount> UserAccount::lookup(const QString &name, QString *error)
{
    const QByteArray encoded = QFile::encodeName(name);
    // An embedded NUL would cut the name short in the C call and look up a different account.
    if (name.isEmpty() || encoded.contains('\0')) {
        if (error)
            *error = QStringLiteral("no account named \u00b4%1\u00b4").arg(name);
        return std::nullopt;
    }
    // sysconf may report no limit with -1, and then 16 KiB is the start size.
    long bufferSize = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(bufferSize > 0 ? bufferSize : 16384));
    passwd entry {};
    passwd *found = nullptr;
    int result = 0;
    // ERANGE means the buffer was too small, so it doubles, up to 1 MiB, and the call is repeated.
    while ((result = ::getpwnam_r(encoded.constData(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < 1024 * 1024)
        buffer.resize(buffer.size() * 2);
    if (!found) {
        // Result 0 with no entry means there is no such account; any other result is a lookup
        // error.
        if (error)
            *error = result == 0 ? QStringLiteral("no account named \u00b4%1\u00b4").arg(name)
                                 : QStringLiteral("cannot read the account \u00b4%1\u00b4: %2")
                                       .arg(name, QString::fromLocal8Bit(std::strerror(result)));
        return std::nullopt;
    }

    UserAccount account;
    account.name = name;
    account.uid = entry.pw_uid;
    account.gid = entry.pw_gid;
    account.home = QFile::decodeName(entry.pw_dir);
    account.shell = QFile::decodeName(entry.pw_shell);
    int count = 32;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    // When the array is too small, getgrouplist returns -1 and sets count to the size it needs.
    // Growth takes the larger of that and double the current size, up to 65536.
    while (::getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) < 0 && count < 65536) {
        count = qMax(count, int(groups.size()) * 2);
        groups.resize(size_t(count));
    }
    // count now holds the number of groups filled in; the unused tail is dropped.
    groups.resize(size_t(qMax(count, 0)));
    account.groups = std::move(groups);
    return account;
}

uid_t UserAccount::serviceUid()
{
    // Without a test value, this is the effective uid of this process.
    return g_serviceUid ? *g_serviceUid : ::geteuid();
}

void UserAccount::setServiceUidForTests(std::optional<uid_t> uid)
{
    g_serviceUid = uid;
}
