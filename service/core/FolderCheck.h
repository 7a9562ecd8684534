#pragma once

#include <QString>

#include <sys/types.h>

// Whether the service may trust a folder with its files. Job files run programs as the
// service's account and the settings hold the password hash, so a folder that another
// account owns, or that others may write to, would let them plant or swap what the service
// reads and runs. A symbolic link is followed only when nobody else could have made or
// re-pointed it: it belongs to the service's account or root, in a folder others may not
// write to.
class FolderCheck
{
public:
    // Empty when the folder is fit or does not exist yet (the service makes it itself);
    // else what is wrong, with the path and the command that fixes it. label names the
    // folder ("Data folder").
    static QString problem(const QString &label, const QString &path, uid_t account);

    // The text a shell takes as this one word.
    static QString quoted(const QString &text);
};
