#pragma once

#include <QString>

// What travels for a password: the SHA-1 digest of its UTF-8 bytes as 40 lower-case hex
// digits. The service stores and compares this text and never sees the password itself.
class PasswordDigest
{
public:
    static QString of(const QString &password);
};
