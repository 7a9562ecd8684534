#pragma once

#include <QString>

#include <optional>

// Where a password comes from and what travels for it: the SHA-1 digest of its UTF-8
// bytes as 40 lower-case hex digits. The password itself never leaves this machine.
class PasswordSource
{
public:
    static constexpr qint64 MaxFileSize = 64 * 1024;

    static QString digest(const QString &password);

    // The first line of the file (UTF-8, a byte-order mark and the line end dropped);
    // "-" reads standard input. An empty file gives an empty password.
    static std::optional<QString> readFile(const QString &path, QString *error);

    // Asks on the terminal without echo. Nothing when standard input is no terminal
    // (a script must not hang on a question nobody sees) or no answer came in time.
    static std::optional<QString> promptTerminal(const QString &prompt, int timeoutMs);
};
