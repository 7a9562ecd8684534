#pragma once

#include "protocol/LocalSocketPath.h"

#include <QList>
#include <QString>

// The local sockets vestrelctl tries when no --socket is given, in this order: the usual
// place (LocalSocketPath); then, unless VSLPRO_RUNTIME_DIR names the folder, data/run of
// a checkout where scripts/run started a service: below the current folder, and beside
// the build folder this program runs from (build/ctl/vestrelctl looks in data/run). The
// first that takes the connection is used.
//
// The current folder can be anywhere, /tmp too, so a socket found in a checkout is used
// only when it and its folder belong to this user or root and nobody else may write that
// folder: someone else's socket there would hear every request and could ask for the
// password.
class LocalSocketSearch
{
public:
    struct Candidate
    {
        QString path;
        // Found in a checkout: distrust() decides whether it may be used.
        bool inCheckout = false;

        bool operator==(const Candidate &other) const = default;
    };

    static QList<Candidate> candidates();
    // Tests: a made-up environment and file system. programFolder is where the running
    // program lies; currentFolder is absolute.
    static QList<Candidate> candidates(const LocalSocketPath::Environment &environment,
                                       const LocalSocketPath::Exists &exists, const QString &currentFolder,
                                       const QString &programFolder);

    // Why the socket at path may not be used, for a socket found in a checkout; empty
    // when it may. Also says when nothing is there.
    static QString distrust(const QString &path);
};
