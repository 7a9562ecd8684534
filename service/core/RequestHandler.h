#pragma once

#include <QString>
#include <QStringList>

class ConnectionServer;
class Core;
class Request;

// What the service does with each admitted request, and what it answers. Every value
// put into an answer is escaped, so any job name, log line or process name arrives
// intact at an XML parser.
class RequestHandler
{
public:
    RequestHandler(Core &core, ConnectionServer &server);

    // request: a message that passed the authorization gate. clientId is the connection's
    // record of who is connected. Returns the answers, in the order to send them.
    QStringList handle(const Request &request, QString &clientId);

private:
    QStringList refresh();
    QString settings() const;
    void updateSettings(const Request &request);

    Core &m_core;
    ConnectionServer &m_server;
};
