#pragma once

#include <QString>
#include <QStringList>

class ConnectionServer;
class Core;
class QDomDocument;
class QDomElement;

// What the service does with each admitted request, and what it answers. Every value
// put into an answer is escaped, so any job name, log line or process name arrives
// intact at an XML parser.
class RequestHandler
{
public:
    // Characters kept of each of ClientInfo's User and Host.
    static constexpr int MaxClientInfoLength = 64;

    RequestHandler(Core &core, ConnectionServer &server);

    // The Request element of a message, parsed into document; a null element when the
    // message is to be ignored: not well-formed, another root, no Type, or beyond XmlLimits.
    static QDomElement parse(const QString &message, QDomDocument &document);

    // request: the root element of a message that passed the authorization gate; text: the
    // whole message. clientId is the connection's record of who is connected. Returns the
    // answers, in the order to send them.
    QStringList handle(const QString &type, const QDomElement &request, const QString &text, QString &clientId);

private:
    QStringList refresh();
    QString settings() const;
    void updateSettings(const QString &text);

    Core &m_core;
    ConnectionServer &m_server;
};
