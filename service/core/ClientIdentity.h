#pragma once

#include <QDateTime>
#include <QHostAddress>
#include <QString>

// Who the connected client is, as far as the service can tell, and what it says it is.
// On the local socket the kernel names the account (the socket's peer credentials) and
// the machine is this one; over TCP only the address is known, and a client that gave the
// password may still say anything about itself. What it says (ClientInfo: user, host,
// program) is kept apart and shown as its claim wherever it could be taken for a fact.
class ClientIdentity
{
public:
    ClientIdentity() = default;
    // uid: the peer's account, -1 when the socket did not say.
    static ClientIdentity local(qint64 uid);
    static ClientIdentity remote(const QHostAddress &address);

    bool isLocal() const { return m_local; }
    qint64 uid() const { return m_uid; }
    QHostAddress address() const { return m_address; }

    // What ClientInfo said; the parts are made one short line each first.
    void setClaim(const QString &user, const QString &host, const QString &program);
    bool hasIntroduced() const { return m_introduced; }
    // "user@host" as the client gave them; empty before ClientInfo.
    QString claimedId() const { return m_introduced ? m_claimedUser + QLatin1Char('@') + m_claimedHost : QString(); }
    QString program() const { return m_program; }
    // The command-line client, by its own word: enough to choose how much the log says.
    bool isCommandLine() const;

    // How log lines and "Occupied" have always named the client: what it said in
    // ClientInfo, else its address or "local client, uid N".
    QString name() const;
    // How a change names who made it: "alice@pc (vestrelctl)" on the local socket, from
    // the credentials; "192.0.2.7 (vestrelctl, says alice@pc)" over TCP.
    QString changedBy() const;
    // Who it is as far as the socket tells, for the "Occupied" answer to others:
    // "alice@pc (local)" from the local peer's account, "192.0.2.7 over TCP" from the address.
    QString peer() const;

    // When it was let in.
    QDateTime since() const { return m_since; }
    void setSince(const QDateTime &since) { m_since = since; }

    // Characters kept of each part a client says about itself.
    static constexpr int MaxClaimLength = 64;

private:
    bool m_local = false;
    qint64 m_uid = -1;
    QString m_account;
    QHostAddress m_address;
    bool m_introduced = false;
    QString m_claimedUser;
    QString m_claimedHost;
    QString m_program;
    QDateTime m_since;
};
