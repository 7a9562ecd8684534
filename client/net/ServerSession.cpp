#include "net/ServerSession.h"

#include "net/RequestText.h"
#include "net/ServerResponse.h"
#include "net/UserName.h"

#include <QHostInfo>

ServerSession::ServerSession(QObject *parent) : QObject(parent), m_client(new Client(this))
{
    m_refreshTimer.setInterval(RefreshIntervalMs);
    connect(&m_refreshTimer, &QTimer::timeout, this, &ServerSession::onTimeout);
    connect(this, &ServerSession::sendRequest, m_client, &Client::onSendRequest);
    connect(m_client, &Client::connectionChanged, this, &ServerSession::onConnectionChanged);
    connect(m_client, &Client::passMessage, this, &ServerSession::onHandleResponse);
}

ServerSession::~ServerSession()
{
    m_refreshTimer.stop();
    // The Client goes with us; its last notifications must not reach a half-destroyed object.
    if (m_client)
        m_client->disconnect(this);
}

void ServerSession::startRefresh()
{
    m_refreshTimer.start();
}

void ServerSession::stopRefresh()
{
    m_refreshTimer.stop();
}

void ServerSession::connectToServer(Client::Protocol protocol, const QString &host, quint16 port)
{
    m_client->setHost(host);
    m_client->setPort(port);
    m_client->setProtocol(protocol);
    QTimer::singleShot(50, m_client, &Client::onConnect);
}

void ServerSession::disconnectFromServer()
{
    m_client->onDisconnect();
    m_jobListCache.forget();
}

void ServerSession::disconnectLater()
{
    QTimer::singleShot(0, m_client, &Client::onDisconnect);
}

void ServerSession::refreshProcessList()
{
    emit sendRequest(RequestText::refreshProcessList());
}

void ServerSession::authorize(const QString &password)
{
    emit sendRequest(RequestText::authorization(password));
    // The service dropped what came before the password, the hello among it.
    sendHello();
}

void ServerSession::sendHello()
{
    emit sendRequest(RequestText::refreshProcessList());
    emit sendRequest(RequestText::clientInfo(UserName::current(), QHostInfo::localHostName()));
}

void ServerSession::requestJobAction(JobAction action, const JobAddress &address)
{
    emit sendRequest(RequestText::jobAction(action, address));
}

void ServerSession::onConnectionChanged(bool connected)
{
    m_connected = connected;
    m_jobListCache.forget();
    if (connected)
        sendHello();
    emit connectionChanged(connected);
}

void ServerSession::onTimeout()
{
    if (m_connected)
        emit sendRequest(RequestText::refresh(RefreshIntervalMs));
}

void ServerSession::onHandleResponse(const QString &message)
{
    const QString known = m_jobListCache.withoutKnownJobList(message);
    if (!known.isNull() && dispatch(known, true))
        return;
    // A new job list goes on as text, for the overview to read straight from it; building a
    // document of a few hundred kilobytes four times a second would cost far more than
    // showing it.
    const QString rest = JobListCache::withoutJobList(message);
    if (!rest.isNull() && dispatch(rest, true)) {
        emit jobListChanged(message);
        m_jobListCache.remember(message);
        return;
    }
    dispatch(message, false);
}

bool ServerSession::dispatch(const QString &message, bool jobListKnown)
{
    const std::optional<ServerResponse> response = ServerResponse::read(message);
    if (!response)
        return false;

    if (response->type() == ServerResponse::Type::Refresh) {
        const ServerResponse::Usage usage = response->usage();
        emit usageReceived(usage.cpu, usage.ram, usage.hdd, usage.net);
        if (!jobListKnown) {
            emit jobListChanged(response->jobListText());
            m_jobListCache.remember(message);
        }
        return true;
    }
    if (jobListKnown)
        return false;
    switch (response->type()) {
    case ServerResponse::Type::Log:
        emit logLineReceived(response->info());
        break;
    case ServerResponse::Type::Edit:
        emit editReceived(response->editedJob(), response->editedTask());
        break;
    case ServerResponse::Type::Occupied:
        emit serverOccupied(response->info());
        break;
    case ServerResponse::Type::AuthorizationRequired:
        emit authorizationRequired();
        break;
    case ServerResponse::Type::AuthorizationFailed:
        emit authorizationFailed();
        disconnectLater();
        break;
    case ServerResponse::Type::RemoteAccessDisabled:
        emit remoteAccessDisabled();
        break;
    case ServerResponse::Type::ProcessList:
        emit processListReceived(response->processNames());
        break;
    case ServerResponse::Type::Settings:
        emit settingsReceived(response->settingsData());
        break;
    case ServerResponse::Type::Refresh:
    case ServerResponse::Type::Unknown:
        break;
    }
    return true;
}
