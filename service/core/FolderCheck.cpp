/*
 * Judges whether a folder the service will use may be trusted. It returns an empty string when it
 * may, or when lstat cannot reach the path at all; otherwise it returns one line naming the
 * problem and a shell command that fixes it. A symbolic link is checked first itself, then the
 * folder that holds it. It is then followed to its target, which must be a folder owned by the
 * given account and not writable by group or others.
 */
#include "core/FolderCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>

namespace {

QString accountName(uid_t uid)
{
    // Falls back to the numeric id when the account has no password-database entry, so the message
    // still names it.
    const passwd *entry = ::getpwuid(uid);
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(uid);
}

QString ownerOrModeProblem(const QString &label, const QString &path, const struct stat &info, uid_t account)
{
    if (info.st_uid != account) {
        return QStringLiteral("%1 %2 is owned by user %3, not by this service's account (%4); fix with: chown %4 %5")
            .arg(label, path)
            .arg(info.st_uid)
            .arg(accountName(account), FolderCheck::quoted(path));
    }
    // Ownership is tested first, and only a folder the account owns reaches the mode test, so each
    // message names one problem.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return QStringLiteral("%1 %2 is writable by others; fix with: chmod go-w %3")
            .arg(label, path, FolderCheck::quoted(path));
    return QString();
}

} // namespace

QString FolderCheck::quoted(const QString &text)
{
    // Wraps text in single quotes for a shell and turns each quote inside into '\'' (close,
    // escaped quote, reopen); it's becomes 'it'\''s'.
    QString result = text;
    result.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + result + QLatin1Char('\'');
}

QString FolderCheck::problem(const QString &label, const QString &path, uid_t account)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    // Missing, or out of reach: then the service cannot make or use it either, and says so
    // when it tries.
    if (::lstat(native.constData(), &info) != 0)
        return QString();
    QString folder = path;
    if (S_ISLNK(info.st_mode)) {
        // A link may belong to the account or to root; any other owner could repoint it.
        if (info.st_uid != account && info.st_uid != 0)
            return QStringLiteral("%1 %2 is a symbolic link owned by user %3, not by this service's account (%4); "
                                  "fix with: chown -h %4 %5")
                .arg(label, path)
                .arg(info.st_uid)
                .arg(accountName(account), quoted(path));
        // Whoever may write the folder that holds the link may point it elsewhere.
        const QString holder = QFileInfo(path).absolutePath();
        struct stat holderInfo {};
        if (::stat(QFile::encodeName(holder).constData(), &holderInfo) != 0)
            return QStringLiteral("%1 %2 cannot be checked: %3")
                .arg(label, holder, QString::fromLocal8Bit(std::strerror(errno)));
        if (holderInfo.st_uid != account && holderInfo.st_uid != 0)
            return QStringLiteral("%1 %2 is a symbolic link in %3, which user %4 owns; fix with: chown %5 %6")
                .arg(label, path, holder)
                .arg(holderInfo.st_uid)
                .arg(accountName(account), quoted(holder));
        if ((holderInfo.st_mode & (S_IWGRP | S_IWOTH)) != 0)
            return QStringLiteral("%1 %2 is a symbolic link in %3, which others can write to; fix with: chmod go-w %4")
                .arg(label, path, holder, quoted(holder));
        // canonicalFilePath is empty when the target does not exist, which is treated like a
        // failing stat as a dangling link; after this, info describes the target rather than the
        // link.
        folder = QFileInfo(path).canonicalFilePath();
        if (folder.isEmpty() || ::stat(QFile::encodeName(folder).constData(), &info) != 0)
            return QStringLiteral("%1 %2 is a symbolic link to nothing; fix with: rm %3")
                .arg(label, path, quoted(path));
    }
    // This check is also reached by a link's target, so the mv suggestion names the resolved path,
    // not the link.
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("%1 %2 is not a folder; fix with: mv %3 %4")
            .arg(label, folder, quoted(folder), quoted(folder + QLatin1String(".away")));
    return ownerOrModeProblem(label, folder, info, account);
}
