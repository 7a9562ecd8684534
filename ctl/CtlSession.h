#pragma once

#include "ctl/CtlArguments.h"
#include "ctl/LocalSocketSearch.h"
#include "ctl/ServerSettings.h"
#include "ctl/StatusReport.h"
#include "protocol/ApplyMessages.h"
#include "protocol/EditResponse.h"
#include "protocol/HistoryMessages.h"

#include <QLatin1String>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class ServerConnection;
struct ServerMessage;

// One conversation with the service: connect, introduce ourselves, give the password
// when asked, then request and wait for answers. Every wait is bounded by the timeout.
// The first failure is kept with its exit code; every later step then fails at once.
class CtlSession
{
public:
    // Asks the user; nothing when nobody can answer.
    using PasswordPrompt = std::function<std::optional<QString>(const QString &question)>;

    // options.socketPath is used as it is for a local connection; when it is empty the
    // candidates are tried in turn.
    explicit CtlSession(const ConnectionOptions &options);
    ~CtlSession();

    void setSocketCandidates(QList<LocalSocketSearch::Candidate> candidates) { m_candidates = std::move(candidates); }
    // Where the notes of -v go (which socket was tried and used); nowhere by default.
    void setTrace(std::function<void(const QString &)> trace) { m_trace = std::move(trace); }

    void setPasswordPrompt(PasswordPrompt prompt) { m_prompt = std::move(prompt); }
    // Who "ClientInfo" says is connecting; by default this user on this host.
    void setIdentity(const QString &user, const QString &host);

    // With options.waitMs, a service busy with another client is tried again, after a
    // random pause each time, until it is free or that time is up.
    bool open();
    // What "Settings" said while the session was opened.
    const ServerSettings &openingSettings() const { return m_settings; }
    // The socket or TCP address in use, once open() has chosen it.
    QString endpoint() const;
    const ConnectionOptions &options() const { return m_options; }

    // answerText, when given, receives the answer as it came.
    // logLines: when given, also collects today's new log lines that follow the answer.
    // windowMs: the usage figures as the mean over about that long up to now; 0 for the
    // service's newest.
    std::optional<StatusReport> refresh(QString *answerText = nullptr, QStringList *logLines = nullptr,
                                        int windowMs = 0);
    // Today's event log, oldest first (drains what the service holds for this client).
    std::optional<QStringList> logLines();
    std::optional<ServerSettings> settings();
    // The document of the job at position, as "Edit" gives it; without a job when the
    // service knows no job there.
    std::optional<EditResponse> jobDocument(int position);
    std::optional<QStringList> processes();
    std::optional<HistoryMessages::Answer> history(const HistoryQuery &wanted);
    // Sends the change set whole; the answer says whether the service applied it. Fails
    // with ExitNotSupported when the service does not know the request.
    std::optional<ApplyMessages::Answer> apply(const ApplyMessages::Change &change);
    // For requests without an answer: sends it and returns once the service has
    // handled it (a "Settings" round trip follows it), with the settings after it.
    std::optional<ServerSettings> sendAndSync(const QString &request);

    // Hangs up and waits (bounded) until the service is free for the next client.
    void close();

    // The exit code of a command that did what it was asked, when 0 does not say enough.
    void setResultCode(int code) { m_resultCode = code; }
    int resultCode() const { return m_resultCode; }

    bool failed() const { return m_exitCode != 0; }
    int exitCode() const { return m_exitCode; }
    QString errorMessage() const { return m_error; }
    // Keeps the first failure only. Returns false, for "return fail(...)".
    bool fail(int exitCode, const QString &message);

    static QString defaultUser();

private:
    bool connectLocal();
    void trace(const QString &note) const;
    void send(const QString &request);
    void sendHello();
    bool authorize();
    // orType: another answer that ends the wait as well.
    std::optional<ServerMessage> waitFor(QLatin1String type, QStringList *logLines = nullptr,
                                         QLatin1String orType = QLatin1String());
    // Sends request, waits for the answer of answerType and reads it with read. Nothing when
    // the session has failed before or fails now; an answer read cannot read fails it
    // with unreadable.
    template <typename Answer, typename Read>
    std::optional<Answer> query(const QString &request, QLatin1String answerType, Read read, const char *unreadable);
    // The service did not check the password: too many wrong ones came before.
    bool failTooManyAttempts(const QString &message);
    bool failFromConnection(bool opening, bool afterPassword);
    // One attempt of open(); busy is set when the service was occupied.
    bool openOnce(bool *busy);
    bool failRefused(const ServerMessage &message);

    ConnectionOptions m_options;
    std::unique_ptr<ServerConnection> m_connection;
    QList<LocalSocketSearch::Candidate> m_candidates;
    std::function<void(const QString &)> m_trace;
    PasswordPrompt m_prompt;
    QString m_user;
    QString m_host;
    ServerSettings m_settings;
    bool m_open = false;
    int m_exitCode = 0;
    int m_resultCode = 0;
    QString m_error;
};
