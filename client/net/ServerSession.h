#pragma once

#include "net/Client.h"
#include "net/JobAction.h"
#include "net/JobAddress.h"
#include "net/JobListCache.h"
#include "protocol/EditResponse.h"
#include "protocol/HistoryMessages.h"
#include "protocol/SettingsResponse.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <optional>

// The client's conversation with the service over its one connection: the first
// requests of each connection, the refresh four times a second while connected, the
// requests the user asks for, and every answer turned into a typed signal. It owns the
// Client; the window only shows what it hears.
class ServerSession : public QObject
{
    Q_OBJECT

public:
    static constexpr int RefreshIntervalMs = 250;

    explicit ServerSession(QObject *parent = nullptr);
    ~ServerSession() override;

    Client *client() const { return m_client; }
    bool isConnected() const { return m_connected; }
    const QTimer &refreshTimer() const { return m_refreshTimer; }

    void startRefresh();
    void stopRefresh();
    // Starts connecting shortly; the outcome arrives as connectionChanged().
    void connectToServer(Client::Protocol protocol, const QString &host, quint16 port);
    // The user's disconnect.
    void disconnectFromServer();
    // An attempt of the client's own, to where the user connected last. No question is asked
    // on it: a password needed is the one the user gave last, and a refusal is reported
    // as automaticAttemptRefused() instead of the answers that would show a box.
    void reconnect();
    // Ends the connection for the client's own reasons, after the current event.
    void letGo();
    // Disconnects once the current event is handled, so that whoever is reading the
    // connection now is not cut off under its feet.
    void disconnectLater();
    // The next job list is passed on even when it is the one passed on last.
    void forgetJobList() { m_jobListCache.forget(); }

    void refreshProcessList();
    void authorize(const QString &password);
    void requestJobAction(JobAction action, const JobAddress &address);
    // A new job; the service refuses it when a job of that name exists.
    void createJob(const JobDocument &job);
    // The job named oldName, replaced by job (which may carry a new name).
    void replaceJob(const JobDocument &job, const QString &oldName);
    // The user's question for the service's settings; the answer comes as settingsReceived().
    void askSettings();
    // The uses of a job, newest first, or one use with what it wrote; the answer comes as
    // historyReceived(). A service not known yet to keep a history is first asked for its
    // settings, quietly: an older one never answers a History request, but its settings
    // tell that it has no history to give.
    void askHistory(const HistoryQuery &query);
    // Whether the service keeps a run history; nothing until its settings said so.
    std::optional<bool> keepsHistory() const { return m_keepsHistory; }

signals:
    void sendRequest(const QString &request);
    void connectionChanged(bool connected);

    void usageReceived(int cpu, int ram, int hdd, int net);
    // A job list that differs from the last one; text holds its "JobList" element.
    void jobListChanged(const QString &text);
    // Time, TAB, text.
    void logLineReceived(const QString &line);
    void processListReceived(const QStringList &names);
    // An "Edit" answer; its job is missing when the service no longer has the job asked for.
    void editReceived(const EditResponse &answer);
    void settingsReceived(const SettingsResponse &settings);
    // A "Settings" answer without a readable Data block.
    void settingsUnreadable();
    // The answer to askHistory(asked). A list answers a query without a use; a query for
    // one use gets that use with its output, or no use when it is gone.
    void historyReceived(const HistoryQuery &asked, const HistoryMessages::Answer &answer);
    // No history to be had: the service keeps none, or (unreadable) its answer cannot be read.
    void historyUnavailable(bool unreadable);
    void serverOccupied(const QString &byWhom);
    void authorizationRequired();
    // The connection ends right after.
    void authorizationFailed();
    // The service did not check the password after too many wrong ones; seconds: how long
    // to wait before the next try (0 when it does not say). The connection ends right after.
    void tooManyAttempts(int seconds);
    // reason: MessageType::RemoteAccessOff or NoPassword, empty when the service does not say.
    void remoteAccessDisabled(const QString &reason);
    // The service does not admit this user on its local socket; the connection ends.
    void localAccessRefused();

    // The user asked for a connection, or ended it.
    void connectAsked();
    void disconnectAsked();
    // The service turned away an attempt of reconnect(); final when trying again cannot help
    // (a password refused or needed, remote access off), not when another client has it.
    void automaticAttemptRefused(bool final);
public slots:
    void onConnectionChanged(bool connected);
    void onHandleResponse(const QString &message);
    void onTimeout();

private:
    // What a connection starts with: the process list and who is connecting.
    void sendHello();
    // Acts on one answer; with jobListKnown only on a "Refresh" whose job list was passed on already.
    bool dispatch(const QString &message, bool jobListKnown);
    // On an attempt of reconnect(): answers what it can without the user. True when handled.
    bool answerAutomatically(const QString &type);
    void sendSettingsRequest(bool quiet);
    void onSettings(const QString &message);
    void onHistory(const QString &message);
    // What was asked and lost with the requests the service dropped before the password.
    void askAgain();

    QPointer<Client> m_client;
    bool m_connected = false;
    QTimer m_refreshTimer;
    JobListCache m_jobListCache;
    bool m_automatic = false;
    // The digest of the password the user gave last, for the client's own attempts.
    QString m_digest;
    // The Settings and History requests in the order sent, since the service answers each
    // in turn; a Settings entry is true when its answer is the session's own, not the user's.
    QList<bool> m_settingsAsked;
    QList<HistoryQuery> m_historyAsked;
    std::optional<bool> m_keepsHistory;
};
