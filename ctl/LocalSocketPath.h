#pragma once

#include <QString>

#include <functional>

// Where the service's local socket is: $VSLPRO_RUNTIME_DIR/vslpro_srv when that is set,
// else /run/vslpro/vslpro_srv when it exists (the service under systemd), else
// $XDG_RUNTIME_DIR/vslpro_srv. Empty when none of them applies.
class LocalSocketPath
{
public:
    using Environment = std::function<QString(const char *name)>;
    using Exists = std::function<bool(const QString &path)>;

    static constexpr const char *SystemPath = "/run/vslpro/vslpro_srv";

    static QString resolve();
    // Tests: a made-up environment and file system.
    static QString resolve(const Environment &environment, const Exists &exists);
};
