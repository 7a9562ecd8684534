/*
 * Hashes the UTF-8 bytes with SHA-1 and returns the hex digits as text.
 */
#include "protocol/PasswordDigest.h"

#include <QCryptographicHash>

QString PasswordDigest::of(const QString &password)
{
    return QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha1).toHex());
}
