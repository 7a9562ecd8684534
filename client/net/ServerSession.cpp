#include "net/ServerSession.h"

#include "net/UserName.h"
#include "protocol/ClientProgram.h"
#include "protocol/MessageType.h"
#include "protocol/PasswordDigest.h"
#include "protocol/RequestBuilder.h"
#include "protocol/ResponseReader.h"

#include <QHostInfo>

#include <algorithm>

namespace {

// Requests a service left unanswered stay asked only this long, so that an older service,
// which never answers a History request, cannot make the list grow.
constexpr qsizetype kMaxUnanswered = 32;

// Whether a History answer is the one to asked: about that job, and a list for a list or
// the one use asked for (none when it is gone).
bool answers(const HistoryMessages::Answer &answer, const HistoryQuery &asked)
{
    if (answer.job != asked.job)
        return false;
    if (asked.use == 0)
        return std::none_of(answer.uses.cbegin(), answer.uses.cend(),
                            [](const UseRecord &use) { return use.output || use.error; });
    return answer.uses.isEmpty() || (answer.uses.size() == 1 && answer.uses.constFirst().id == asked.use);
}

} // namespace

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
    if (protocol != m_client->protocol() || host != m_client->host() || port != m_client->port())
        m_digest.clear();
    m_client->setHost(host);
    m_client->setPort(port);
    m_client->setProtocol(protocol);
    m_automatic = false;
    emit connectAsked();
    QTimer::singleShot(50, m_client, &Client::onConnect);
}

void ServerSession::disconnectFromServer()
{
    emit disconnectAsked();
    m_client->onDisconnect();
    m_jobListCache.forget();
}

void ServerSession::reconnect()
{
    m_automatic = true;
    m_client->setProtocol(m_client->protocol());
    QTimer::singleShot(0, m_client, &Client::onConnect);
}

void ServerSession::letGo()
{
    disconnectLater();
}

void ServerSession::disconnectLater()
{
    QTimer::singleShot(0, m_client, &Client::onDisconnect);
}

void ServerSession::refreshProcessList()
{
    emit sendRequest(RequestBuilder::refreshProcList());
}

void ServerSession::authorize(const QString &password)
{
    m_digest = PasswordDigest::of(password);
    emit sendRequest(RequestBuilder::authorization(m_digest));
    // The service dropped what came before the password, the hello among it.
    sendHello();
    askAgain();
}

void ServerSession::askAgain()
{
    const QList<bool> settings = std::exchange(m_settingsAsked, {});
    const QList<HistoryQuery> history = std::exchange(m_historyAsked, {});
    for (const bool quiet : settings)
        sendSettingsRequest(quiet);
    for (const HistoryQuery &query : history)
        askHistory(query);
}

void ServerSession::sendHello()
{
    emit sendRequest(RequestBuilder::refreshProcList());
    emit sendRequest(
        RequestBuilder::clientInfo(UserName::current(), QHostInfo::localHostName(), ClientProgram::Desktop));
}

void ServerSession::requestJobAction(JobAction action, const JobAddress &address)
{
    switch (action) {
    case JobAction::Start:
        emit sendRequest(RequestBuilder::start(address.top, address.sub));
        break;
    case JobAction::Stop:
        emit sendRequest(RequestBuilder::stop(address.top, address.sub));
        break;
    case JobAction::Edit:
        emit sendRequest(RequestBuilder::edit(address.top, address.sub));
        break;
    case JobAction::Remove:
        emit sendRequest(RequestBuilder::remove(address.top, address.sub));
        break;
    case JobAction::ToggleStatus:
        emit sendRequest(RequestBuilder::toggleStatus(address.top, address.sub));
        break;
    }
}

void ServerSession::createJob(const JobDocument &job)
{
    emit sendRequest(RequestBuilder::create(job));
}

void ServerSession::replaceJob(const JobDocument &job, const QString &oldName)
{
    emit sendRequest(RequestBuilder::replace(job, oldName));
}

void ServerSession::askSettings()
{
    sendSettingsRequest(false);
}

void ServerSession::sendSettingsRequest(bool quiet)
{
    if (m_settingsAsked.size() >= kMaxUnanswered)
        m_settingsAsked.removeFirst();
    m_settingsAsked.append(quiet);
    emit sendRequest(RequestBuilder::settings());
}

void ServerSession::askHistory(const HistoryQuery &query)
{
    if (!m_connected)
        return;
    if (m_keepsHistory == false) {
        emit historyUnavailable(false);
        return;
    }
    if (!m_keepsHistory && !m_settingsAsked.contains(true))
        sendSettingsRequest(true);
    if (m_historyAsked.size() >= kMaxUnanswered)
        m_historyAsked.removeFirst();
    m_historyAsked.append(query);
    emit sendRequest(HistoryMessages::request(query));
}

void ServerSession::onConnectionChanged(bool connected)
{
    m_connected = connected;
    m_jobListCache.forget();
    // A new connection may lead to another service; what the last one was asked is lost.
    m_settingsAsked.clear();
    m_historyAsked.clear();
    m_keepsHistory.reset();
    if (connected)
        sendHello();
    emit connectionChanged(connected);
}

void ServerSession::onTimeout()
{
    if (m_connected)
        emit sendRequest(RequestBuilder::refresh(RefreshIntervalMs));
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
    // The refresh comes four times a second; it is read first, without finding the type.
    if (const std::optional<RefreshResponse> refresh = ResponseReader::refresh(message)) {
        emit usageReceived(refresh->cpu, refresh->memory, refresh->disk, refresh->network);
        if (!jobListKnown) {
            // Here the message holds no job list (the cache finds every one there is), so
            // the overview is told that there are no jobs.
            emit jobListChanged(refresh->hasJobList ? message : QStringLiteral("<JobList/>"));
            m_jobListCache.remember(message);
        }
        return true;
    }
    if (jobListKnown)
        return false;
    const std::optional<QString> type = ResponseReader::type(message);
    if (!type)
        return false;
    if (m_automatic && answerAutomatically(*type))
        return true;
    if (*type == MessageType::Log) {
        emit logLineReceived(ResponseReader::logLine(message).value_or(QString()));
    } else if (*type == MessageType::Edit) {
        if (const std::optional<EditResponse> edit = ResponseReader::edit(message))
            emit editReceived(*edit);
    } else if (*type == MessageType::Occupied) {
        emit serverOccupied(
            ResponseReader::occupied(message).value_or(OccupiedResponse()).description(QDate::currentDate()));
    } else if (*type == MessageType::AuthorizationRequired) {
        emit authorizationRequired();
    } else if (*type == MessageType::AuthorizationFailed) {
        m_digest.clear();
        emit authorizationFailed();
        disconnectLater();
    } else if (*type == MessageType::TooManyAttempts) {
        emit tooManyAttempts(ResponseReader::retryAfterSeconds(message).value_or(0));
        disconnectLater();
    } else if (*type == MessageType::RemoteAccessDisabled) {
        emit remoteAccessDisabled(ResponseReader::refusalReason(message).value_or(QString()));
    } else if (*type == MessageType::NotAllowed) {
        emit localAccessRefused();
    } else if (*type == MessageType::ProcessList) {
        emit processListReceived(ResponseReader::processList(message).value_or(QStringList()));
    } else if (*type == MessageType::Settings) {
        onSettings(message);
    } else if (*type == MessageType::History) {
        onHistory(message);
    }
    return true;
}

void ServerSession::onSettings(const QString &message)
{
    // An answer nobody here asked for (a test, another part of the program) is the user's.
    const bool quiet = !m_settingsAsked.isEmpty() && m_settingsAsked.takeFirst();
    const std::optional<SettingsResponse> settings = ResponseReader::settings(message);
    if (settings) {
        const bool keeps = settings->historyUsesPerJob || settings->historyDays || settings->historyMegabytes;
        m_keepsHistory = keeps;
        if (!keeps && !m_historyAsked.isEmpty()) {
            // Those History requests will never be answered.
            m_historyAsked.clear();
            emit historyUnavailable(false);
        }
    }
    if (quiet) {
        if (!settings && !m_historyAsked.isEmpty()) {
            m_historyAsked.clear();
            emit historyUnavailable(true);
        }
        return;
    }
    if (settings)
        emit settingsReceived(*settings);
    else
        emit settingsUnreadable();
}

void ServerSession::onHistory(const QString &message)
{
    const std::optional<HistoryMessages::Answer> answer = HistoryMessages::readAnswer(message);
    if (!answer) {
        // It answered the oldest question; which one cannot be read.
        if (!m_historyAsked.isEmpty())
            m_historyAsked.removeFirst();
        emit historyUnavailable(true);
        return;
    }
    // Answers come in the order asked; a question passed over was lost on the way.
    for (qsizetype i = 0; i < m_historyAsked.size(); ++i) {
        if (!answers(*answer, m_historyAsked.at(i)))
            continue;
        const HistoryQuery asked = m_historyAsked.at(i);
        m_historyAsked.remove(0, i + 1);
        emit historyReceived(asked, *answer);
        return;
    }
}

bool ServerSession::answerAutomatically(const QString &type)
{
    if (type == MessageType::AuthorizationRequired && !m_digest.isEmpty()) {
        emit sendRequest(RequestBuilder::authorization(m_digest));
        sendHello();
        return true;
    }
    const bool refusedForGood = type == MessageType::AuthorizationRequired ||
                                type == MessageType::AuthorizationFailed || type == MessageType::TooManyAttempts ||
                                type == MessageType::RemoteAccessDisabled || type == MessageType::NotAllowed;
    if (!refusedForGood && type != MessageType::Occupied)
        return false;
    if (type == MessageType::AuthorizationFailed)
        m_digest.clear();
    emit automaticAttemptRefused(refusedForGood);
    disconnectLater();
    return true;
}
