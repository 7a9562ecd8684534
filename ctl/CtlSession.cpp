/*
 * Drives one conversation with the service over a ServerConnection. open() connects by TCP or
 * local socket, sends ClientInfo and Settings, answers at most one password request, and takes the
 * Settings answer as the sign that the client is in. Each request method then sends and waits
 * through waitFor(), which skips unrelated messages and turns a lost connection or an
 * authorization message into a failure. fail() keeps only the first failure with its exit code,
 * and the public steps check failed() first, so a chain of calls stops at the first error. Several
 * requests are followed by a Settings request whose answer marks where the output before it ends.
 */
#include "ctl/CtlSession.h"

#include "ctl/ConsoleText.h"
#include "ctl/ExitCode.h"
#include "ctl/PasswordSource.h"
#include "ctl/ServerConnection.h"
#include "protocol/MessageType.h"
#include "protocol/PasswordDigest.h"
#include "protocol/ClientProgram.h"
#include "protocol/RequestBuilder.h"
#include "protocol/ResponseReader.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QHostInfo>
#include <QRandomGenerator>
#include <QThread>

#include <limits>

#include <pwd.h>
#include <unistd.h>

namespace {

// close() waits for the hang-up no longer than this or the timeout, whichever is smaller.
constexpr int kCloseWaitMs = 2000;
// The retry pause in open() is drawn from 200 to 1000 ms, both included.
constexpr int kMinRetryPauseMs = 200;
constexpr int kMaxRetryPauseMs = 1000;

int remainingMs(const QDeadlineTimer &deadline)
{
    // Clamps into int range; QDeadlineTimer reports -1 for a deadline that never expires, and that
    // also becomes 0.
    return int(qBound(qint64(0), deadline.remainingTime(), qint64(std::numeric_limits<int>::max())));
}

} // namespace

// The identity defaults to this user on this host; setIdentity() replaces it before open().
CtlSession::CtlSession(const ConnectionOptions &options)
    : m_options(options), m_connection(std::make_unique<ServerConnection>()), m_user(defaultUser()),
      m_host(QHostInfo::localHostName())
{
}

CtlSession::~CtlSession() = default;

void CtlSession::setIdentity(const QString &user, const QString &host)
{
    m_user = user;
    m_host = host;
}

QString CtlSession::defaultUser()
{
    // USER first, then LOGNAME; an empty variable counts as unset.
    for (const char *name : {"USER", "LOGNAME"}) {
        const QString user = qEnvironmentVariable(name);
        if (!user.isEmpty())
            return user;
    }
    // Falls back to the password database entry of the effective user, and to the bare uid number
    // when there is none.
    if (const passwd *entry = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return QString::number(::geteuid());
}

QString CtlSession::endpoint() const
{
    // For example "example.org port 5000"; for a local socket, the path, which stays empty until
    // connectLocal() has chosen one.
    if (m_options.useTcp())
        return QStringLiteral("%1 port %2").arg(m_options.tcpHost()).arg(m_options.tcpPort());
    return m_options.socketPath;
}

bool CtlSession::fail(int exitCode, const QString &message)
{
    // An exit code of 0 is the "no failure" state, so a later fail() leaves the first message and
    // code untouched.
    if (m_exitCode == 0) {
        m_exitCode = exitCode;
        m_error = message;
    }
    return false;
}

bool CtlSession::open()
{
    // A failed session stays failed: open() never clears an earlier failure.
    if (failed())
        return false;
    // With waitMs 0 the deadline has already expired, so only one attempt is made.
    const QDeadlineTimer waitDeadline(m_options.waitMs);
    for (;;) {
        bool busy = false;
        // Stops on success, on any failure other than busy, or when the wait time is spent; m_open
        // is true only after a Settings answer.
        if (openOnce(&busy) || !busy || waitDeadline.hasExpired())
            return m_open;
        // Another client holds the service: try again once it may have gone. The pause is
        // random, so that scripts waiting side by side do not knock at the same moment.
        const int pauseMs = int(QRandomGenerator::global()->bounded(kMinRetryPauseMs, kMaxRetryPauseMs + 1));
        // The pause is cut to what remains of the wait, e.g. a draw of 850 ms with 300 ms left
        // sleeps 300 ms.
        QThread::msleep(ulong(qMin(pauseMs, remainingMs(waitDeadline))));
        // The busy failure must be cleared, since fail() keeps only the first one and the next
        // attempt would otherwise be unable to record its own.
        m_exitCode = 0;
        m_error.clear();
        // A new connection object, because the old one keeps its closed state and error.
        m_connection = std::make_unique<ServerConnection>();
    }
}

bool CtlSession::openOnce(bool *busy)
{
    // The same timeout bounds the connect, each send and the whole hello exchange.
    const int timeout = m_options.timeoutMs;
    if (m_options.useTcp()) {
        trace(QStringLiteral("connecting to %1").arg(endpoint()));
        if (!m_connection->connectTcp(m_options.tcpHost(), quint16(m_options.tcpPort()), timeout))
            return fail(ExitNoService, m_connection->errorString());
    } else if (!connectLocal()) {
        return false;
    }

    // "ClientInfo" first, like the desktop client; the "Settings" answer tells us that we
    // are in, and over TCP whether a password is wanted first.
    sendHello();
    // Only one password per attempt: a second request for one fails the session.
    bool passwordGiven = false;
    // One bound for the whole exchange: a service that keeps talking without ever saying
    // what we wait for must not keep us forever.
    QDeadlineTimer deadline(timeout);
    for (;;) {
        // Message types not handled below are skipped until the deadline runs out.
        const std::optional<ServerMessage> message = m_connection->next(remainingMs(deadline));
        if (!message)
            return failFromConnection(true, passwordGiven);
        const QString &type = message->type;
        if (type == MessageType::Settings) {
            const std::optional<ServerSettings> settings = ServerSettings::fromResponse(message->text);
            if (!settings)
                return fail(ExitFailed, QStringLiteral("the service sent settings without data"));
            m_settings = *settings;
            // The only place m_open becomes true.
            m_open = true;
            return true;
        }
        if (type == MessageType::Occupied) {
            *busy = true;
            return failRefused(*message);
        }
        if (type == MessageType::RemoteAccessDisabled || type == MessageType::NotAllowed)
            return failRefused(*message);
        if (type == MessageType::AuthorizationFailed)
            return fail(ExitAuthorization, QStringLiteral("wrong password for %1").arg(endpoint()));
        if (type == MessageType::TooManyAttempts)
            return failTooManyAttempts(message->text);
        if (type == MessageType::AuthorizationRequired) {
            // The service trusts a local client for who it is and never asks it for a
            // password; whatever asks here is not the service.
            if (m_connection->isLocal())
                return fail(ExitAuthorization, QStringLiteral("%1 asks for a password, which the service never does "
                                                              "on its local socket; none was sent")
                                                   .arg(endpoint()));
            // The requests sent before were dropped; they go again once we are in.
            if (passwordGiven || !authorize())
                return fail(ExitAuthorization, QStringLiteral("%1 asks for a password again").arg(endpoint()));
            passwordGiven = true;
            // The deadline starts over after the password, so time spent at the prompt is not
            // taken from the wait for the answer.
            deadline.setRemainingTime(timeout);
            sendHello();
        }
    }
}

bool CtlSession::connectLocal()
{
    // Appended to every failure that means no service was reached.
    const QString howToStart =
        QStringLiteral("Start it with scripts/run in a Vestrel Pro checkout, or with: systemctl start VSLProSvc");
    // With neither a path nor candidates there is nothing to try.
    if (m_options.socketPath.isEmpty() && m_candidates.isEmpty())
        return fail(ExitNoService,
                    QStringLiteral("no local socket known: give --socket PATH or --host HOST\n") + howToStart);
    if (!m_options.socketPath.isEmpty()) {
        // Asked for this one socket: no other will do.
        trace(QStringLiteral("connecting to %1").arg(m_options.socketPath));
        if (m_connection->connectLocal(m_options.socketPath, m_options.timeoutMs))
            return true;
        // A socket that refuses this user is an authorization failure, not a missing service.
        if (m_connection->failure() == ServerConnection::Failure::AccessDenied)
            return fail(ExitAuthorization, m_connection->errorString());
        return fail(ExitNoService, m_connection->errorString() + QLatin1Char('\n') + howToStart);
    }

    // One line per candidate with the reason it was not used, for the final message.
    QStringList tried;
    // If any candidate refused this user, the whole search fails with ExitAuthorization rather
    // than ExitNoService.
    bool denied = false;
    for (const LocalSocketSearch::Candidate &candidate : std::as_const(m_candidates)) {
        const QFileInfo info(candidate.path);
        QString skipped;
        // A dangling symlink is still tried: only a path that is neither a file nor a link counts
        // as absent.
        if (!info.exists() && !info.isSymLink())
            skipped = QStringLiteral("absent");
        else if (candidate.inCheckout)
            skipped = LocalSocketSearch::distrust(candidate.path);
        if (skipped.isEmpty()) {
            // A fresh connection for every try: a failed one keeps its error.
            m_connection = std::make_unique<ServerConnection>();
            if (m_connection->connectLocal(candidate.path, m_options.timeoutMs)) {
                // Recorded so that endpoint() and later messages name the socket in use.
                m_options.socketPath = candidate.path;
                trace(QStringLiteral("using the local socket %1").arg(candidate.path));
                return true;
            }
            if (m_connection->failure() == ServerConnection::Failure::AccessDenied) {
                denied = true;
                skipped = QStringLiteral("this user may not open it");
            } else {
                skipped = QStringLiteral("nothing listens there");
            }
        }
        // For example "/some/path: absent".
        tried.append(QStringLiteral("%1: %2").arg(candidate.path, skipped));
        trace(tried.last());
    }
    return fail(denied ? ExitAuthorization : ExitNoService,
                QStringLiteral("no service found; tried:\n  %1\n%2").arg(tried.join(QLatin1String("\n  ")), howToStart));
}

void CtlSession::trace(const QString &note) const
{
    // Without a callback the notes are dropped.
    if (m_trace)
        m_trace(note);
}

bool CtlSession::failRefused(const ServerMessage &message)
{
    if (message.type == MessageType::Occupied) {
        // An occupied answer that cannot be read still gives a message, from a default
        // OccupiedResponse.
        const OccupiedResponse occupant = ResponseReader::occupied(message.text).value_or(OccupiedResponse());
        return fail(ExitOccupied, QStringLiteral("the service is busy: %1 (it serves one client at a time; "
                                                 "--wait SECONDS tries again until it is free)")
                                      .arg(ConsoleText::clean(occupant.description(QDate::currentDate()))));
    }
    // An unreadable reason is empty and falls through to the generic refusal message below.
    const QString reason = ResponseReader::refusalReason(message.text).value_or(QString());
    // NotAllowed is the local socket's refusal, so the message names the user rather than remote
    // access.
    if (message.type == MessageType::NotAllowed)
        return fail(ExitAuthorization,
                    QStringLiteral("the service does not admit %1 on its local socket: it admits only root, its own "
                                   "user and members of the administrators group (sudo or wheel)")
                        .arg(ConsoleText::clean(m_user)));
    if (reason == MessageType::NoPassword)
        return fail(ExitRemoteAccessDisabled,
                    QStringLiteral("the service refuses TCP clients: no password is set (set one with 'vestrelctl "
                                   "settings --password-file FILE' on the service's machine)"));
    if (reason == MessageType::RemoteAccessOff)
        return fail(ExitRemoteAccessDisabled,
                    QStringLiteral("the service refuses TCP clients: remote access is off (switch it on with "
                                   "'vestrelctl settings --remote on' on the service's machine)"));
    return fail(ExitRemoteAccessDisabled,
                QStringLiteral("the service refuses TCP clients: remote access is off, or no password is set"));
}

void CtlSession::send(const QString &request)
{
    m_connection->send(request, m_options.timeoutMs);
}

void CtlSession::sendHello()
{
    // ClientInfo first, then Settings; the Settings answer ends the opening exchange.
    send(RequestBuilder::clientInfo(m_user, m_host, ClientProgram::CommandLine));
    send(RequestBuilder::settings());
}

bool CtlSession::authorize()
{
    std::optional<QString> password;
    // A password file takes precedence over the prompt; a file that cannot be read fails without
    // prompting.
    if (!m_options.passwordFile.isEmpty()) {
        QString error;
        password = PasswordSource::readFile(m_options.passwordFile, &error);
        if (!password)
            return fail(ExitAuthorization, error);
    } else if (m_prompt) {
        password = m_prompt(QStringLiteral("Password for %1: ").arg(endpoint()));
    }
    // Reached when there is no prompt or the prompt returned nothing.
    if (!password)
        return fail(ExitAuthorization, QStringLiteral("%1 asks for a password: give --password-file FILE, or run "
                                                      "vestrelctl on a terminal to type it")
                                           .arg(endpoint()));
    // The request carries PasswordDigest::of the password rather than the typed text.
    send(RequestBuilder::authorization(PasswordDigest::of(*password)));
    return true;
}

bool CtlSession::failTooManyAttempts(const QString &message)
{
    // A missing, unreadable or zero delay gives the "later" message.
    const int seconds = ResponseReader::retryAfterSeconds(message).value_or(0);
    return fail(ExitTooManyAttempts, seconds > 0 ? QStringLiteral("too many attempts, try again in %1 s").arg(seconds)
                                                 : QStringLiteral("too many attempts, try again later"));
}

bool CtlSession::failFromConnection(bool opening, bool afterPassword)
{
    const QString error = m_connection->errorString();
    switch (m_connection->failure()) {
    case ServerConnection::Failure::Closed:
        // During opening on a local socket, a hang-up without an answer is read as the service
        // refusing this user.
        if (opening && !m_options.useTcp())
            return fail(ExitAuthorization,
                        QStringLiteral("the service closed the local socket without an answer: it admits only "
                                       "root, its own user and members of the administrators group (sudo or "
                                       "wheel)"));
        return fail(ExitFailed, error);
    case ServerConnection::Failure::TimedOut: {
        const QString late =
            QStringLiteral("%1 did not answer within %2 s").arg(endpoint()).arg(m_options.timeoutMs / 1000.0);
        if (afterPassword)
            return fail(ExitFailed, late + QStringLiteral(" (after a wrong password the service waits longer before "
                                                          "it checks the next one from the same address)"));
        return fail(ExitFailed, late);
    }
    default:
        return fail(ExitFailed, error.isEmpty() ? QStringLiteral("the connection to the service broke") : error);
    }
}

std::optional<ServerMessage> CtlSession::waitFor(QLatin1String type, QStringList *logLines, QLatin1String orType)
{
    // Returns nothing without recording a failure when the session is not open.
    if (failed() || !m_open)
        return std::nullopt;
    // One deadline for the whole wait, skipped messages included.
    const QDeadlineTimer deadline(m_options.timeoutMs);
    for (;;) {
        std::optional<ServerMessage> message = m_connection->next(remainingMs(deadline));
        if (!message) {
            failFromConnection(false, false);
            return std::nullopt;
        }
        if (message->type == type || (!orType.isEmpty() && message->type == orType))
            return message;
        // Log lines are kept only when a list is given; an unreadable line is kept as an empty
        // string. Any other message type is skipped.
        if (logLines && message->type == MessageType::Log) {
            logLines->append(ResponseReader::logLine(message->text).value_or(QString()));
        } else if (message->type == MessageType::TooManyAttempts) {
            failTooManyAttempts(message->text);
            return std::nullopt;
        } else if (message->type == MessageType::AuthorizationRequired ||
                   message->type == MessageType::AuthorizationFailed) {
            fail(ExitAuthorization, QStringLiteral("the service no longer accepts this connection's password"));
            return std::nullopt;
        }
    }
}

template <typename Answer, typename Read>
std::optional<Answer> CtlSession::query(const QString &request, QLatin1String answerType, Read read,
                                        const char *unreadable)
{
    if (failed())
        return std::nullopt;
    send(request);
    const std::optional<ServerMessage> message = waitFor(answerType);
    if (!message)
        return std::nullopt;
    std::optional<Answer> answer = read(message->text);
    // The unreadable answer fails the session, and the empty optional is returned.
    if (!answer)
        fail(ExitFailed, QString::fromLatin1(unreadable));
    return answer;
}

std::optional<StatusReport> CtlSession::refresh(QString *answerText, QStringList *logLines, int windowMs)
{
    // With logLines, Refresh and Settings are sent together so that the log lines between the two
    // answers can be collected.
    if (logLines && !failed()) {
        // The lines follow the "Refresh" answer; the "Settings" answer marks their end.
        send(RequestBuilder::refresh(0, windowMs));
        send(RequestBuilder::settings());
        const std::optional<ServerMessage> message = waitFor(MessageType::Refresh);
        if (!message || !waitFor(MessageType::Settings, logLines))
            return std::nullopt;
        if (answerText)
            *answerText = message->text;
        std::optional<StatusReport> report = StatusReport::fromResponse(message->text);
        if (!report)
            fail(ExitFailed, QStringLiteral("the service sent a status without a job list"));
        return report;
    }
    // Without logLines, a plain query that also hands out the raw answer text.
    return query<StatusReport>(
        RequestBuilder::refresh(0, windowMs), MessageType::Refresh,
        [answerText](const QString &text) {
            if (answerText)
                *answerText = text;
            return StatusReport::fromResponse(text);
        },
        "the service sent a status without a job list");
}

std::optional<QStringList> CtlSession::logLines()
{
    if (failed())
        return std::nullopt;
    // The lines follow the "Refresh" answer; the "Settings" answer marks their end.
    send(RequestBuilder::refresh(0));
    send(RequestBuilder::settings());
    QStringList lines;
    if (!waitFor(MessageType::Refresh) || !waitFor(MessageType::Settings, &lines))
        return std::nullopt;
    return lines;
}

std::optional<ServerSettings> CtlSession::settings()
{
    return query<ServerSettings>(RequestBuilder::settings(), MessageType::Settings, &ServerSettings::fromResponse,
                                 "the service sent settings without data");
}

std::optional<EditResponse> CtlSession::jobDocument(int position)
{
    return query<EditResponse>(RequestBuilder::edit(position, -1), MessageType::Edit, &ResponseReader::edit,
                               "the service sent a job document that cannot be read");
}

std::optional<QStringList> CtlSession::processes()
{
    return query<QStringList>(RequestBuilder::refreshProcList(), MessageType::ProcessList, &ResponseReader::processList,
                              "the service sent a process list that cannot be read");
}

std::optional<HistoryMessages::Answer> CtlSession::history(const HistoryQuery &wanted)
{
    return query<HistoryMessages::Answer>(HistoryMessages::request(wanted), MessageType::History,
                                          &HistoryMessages::readAnswer,
                                          "the service sent a history that cannot be read");
}

std::optional<ApplyMessages::Answer> CtlSession::apply(const ApplyMessages::Change &change)
{
    if (failed())
        return std::nullopt;
    const QString request = ApplyMessages::request(change);
    // Checked before anything is sent, so an oversized set leaves the connection untouched.
    if (request.size() > FrameCodec::MaxMessageLength) {
        fail(ExitFailed, QStringLiteral("the change set is %1 characters long; one message to the service carries "
                                        "at most %2: apply the documents in smaller sets")
                             .arg(request.size())
                             .arg(FrameCodec::MaxMessageLength));
        return std::nullopt;
    }
    // A service that does not know the request ignores it: the answer to the "Settings"
    // behind it then comes first.
    send(request);
    send(RequestBuilder::settings());
    // Settings as the second answer type shows that the service skipped the request.
    const std::optional<ServerMessage> message = waitFor(MessageType::Apply, nullptr, MessageType::Settings);
    if (!message)
        return std::nullopt;
    if (message->type == MessageType::Settings) {
        fail(ExitNotSupported,
             QStringLiteral("this service cannot apply a set of changes at once: it is older than this vestrelctl"));
        return std::nullopt;
    }
    std::optional<ApplyMessages::Answer> answer = ApplyMessages::readAnswer(message->text);
    if (!answer) {
        fail(ExitFailed, QStringLiteral("the service sent an answer to the change set that cannot be read"));
        return std::nullopt;
    }
    // Takes the Settings answer that follows, so that a later wait for Settings does not take this
    // one as its own.
    if (!waitFor(MessageType::Settings))
        return std::nullopt;
    return answer;
}

std::optional<ServerSettings> CtlSession::sendAndSync(const QString &request)
{
    if (failed())
        return std::nullopt;
    send(request);
    // The Settings answer comes only after the service has handled the request sent before it.
    return settings();
}

void CtlSession::close()
{
    // Waits at most min(timeoutMs, 2000) ms, e.g. 2000 ms with a 5000 ms timeout.
    m_connection->close(qMin(m_options.timeoutMs, kCloseWaitMs));
    // After this waitFor() refuses to wait, so later requests return nothing.
    m_open = false;
}
