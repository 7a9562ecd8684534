#pragma once

#include <QString>

#include <optional>

// Where a password comes from. Only its digest (PasswordDigest) travels; the password
// itself never leaves this machine.
class PasswordSource
{
public:
    static constexpr qint64 MaxFileSize = 64 * 1024;

    // The first line of the file (UTF-8, a byte-order mark and the line end dropped);
    // "-" reads standard input. An empty file gives an empty password.
    static std::optional<QString> readFile(const QString &path, QString *error);

    // Asks on the terminal without echo. Nothing when standard input is no terminal
    // (a script must not hang on a question nobody sees) or no answer came in time.
    static std::optional<QString> promptTerminal(const QString &prompt, int timeoutMs);
};
