#pragma once

#include <QString>

#include <functional>

// Where the service's local socket "vslpro_srv" lives. The folder is $VSLPRO_RUNTIME_DIR
// when that is set; else /run/vslpro, where the service runs as root; else
// $XDG_RUNTIME_DIR when that is an absolute path. Never a world-writable folder such as
// /tmp, where anyone could take the name first. Clients take /run/vslpro when a socket is
// there, so one started by a user finds the system's service before a service of its own.
class LocalSocketPath
{
public:
    using Environment = std::function<QString(const char *name)>;
    using Exists = std::function<bool(const QString &path)>;

    static constexpr const char *Name = "vslpro_srv";
    static constexpr const char *SystemFolder = "/run/vslpro";
    static constexpr const char *SystemPath = "/run/vslpro/vslpro_srv";

    // The socket a client connects to; empty when none of the places applies.
    static QString resolve();
    // Tests: a made-up environment and file system.
    static QString resolve(const Environment &environment, const Exists &exists);

    // The folder the service makes its socket in; empty when none of the places applies.
    static QString serviceFolder();
    static QString serviceFolder(const Environment &environment, bool isRoot);

    static QString inFolder(const QString &folder);

private:
    static QString folder(const Environment &environment, const std::function<bool()> &useSystemFolder);
};
