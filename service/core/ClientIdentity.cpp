/*
 * Builds the identity of a connected client. local() serves the local socket and takes the account
 * from the uid plus this machine's host name, while remote() serves TCP and records only the
 * address. setClaim() adds what the client says about itself. name(), changedBy() and peer() then
 * choose between the claim, the account and the address for log lines, change records and the
 * "Occupied" answer.
 */
#include "core/ClientIdentity.h"

#include "base/EventLog.h"
#include "protocol/ClientProgram.h"

#include <QStringList>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace {

QString accountName(qint64 uid)
{
    // -1 means the socket gave no credentials.
    if (uid < 0)
        return QStringLiteral("unknown user");
    passwd entry{};
    passwd *found = nullptr;
    // getpwuid_r needs a buffer from the caller to hold the entry's strings. A uid with no entry,
    // or a failed lookup, is named as "uid N" instead.
    std::vector<char> buffer(16384);
    if (::getpwuid_r(uid_t(uid), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QStringLiteral("uid %1").arg(uid);
}

QString claimPart(const QString &text)
{
    // The text is made one line first and then cut to 64 characters, so the cut counts characters
    // of the cleaned text.
    return EventLog::oneLine(text).left(ClientIdentity::MaxClaimLength);
}

} // namespace

ClientIdentity ClientIdentity::local(qint64 uid)
{
    ClientIdentity identity;
    identity.m_local = true;
    identity.m_uid = uid;
    // Looked up once, when the client comes: the account database may be slow.
    identity.m_account = accountName(uid) + QLatin1Char('@') + QSysInfo::machineHostName();
    return identity;
}

ClientIdentity ClientIdentity::remote(const QHostAddress &address)
{
    ClientIdentity identity;
    identity.m_address = address;
    return identity;
}

void ClientIdentity::setClaim(const QString &user, const QString &host, const QString &program)
{
    m_introduced = true;
    m_claimedUser = claimPart(user);
    m_claimedHost = claimPart(host);
    m_program = claimPart(program);
}

bool ClientIdentity::isCommandLine() const
{
    return m_program == ClientProgram::CommandLine;
}

QString ClientIdentity::name() const
{
    // Once it has introduced itself, even a local client is named by its claim.
    if (m_introduced)
        return claimedId();
    if (m_local)
        return QStringLiteral("local client, uid %1").arg(m_uid);
    return m_address.toString();
}

QString ClientIdentity::changedBy() const
{
    QStringList notes;
    if (!m_program.isEmpty())
        notes << m_program;
    // Over TCP the name a client gives is all there is of a user: shown, as what it says.
    if (!m_local && (!m_claimedUser.isEmpty() || !m_claimedHost.isEmpty()))
        notes << QStringLiteral("says ") + claimedId();
    const QString who = m_local ? m_account : m_address.toString();
    return notes.isEmpty() ? who : who + QLatin1String(" (") + notes.join(QLatin1String(", ")) + QLatin1Char(')');
}

QString ClientIdentity::peer() const
{
    if (!m_local)
        return m_address.toString() + QLatin1String(" over TCP");
    return m_account + QLatin1String(" (local)");
}
