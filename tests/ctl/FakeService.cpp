/*
 * Runs a scripted server for tests. It listens on a local socket inside its own temporary folder
 * and on a loopback TCP port that the system picks, and answers framed XML requests from the
 * current connection. Each accepted connection becomes m_socket and resets the authorization and
 * decoder state. Depending on mode, the connection is either refused at once or wired to
 * onReadyRead. onReadyRead feeds bytes to the FrameCodec and passes each whole message to handle,
 * which records it, applies the mode and the password check, and then asks answer for replies.
 * answer reads and changes the public job and settings fields, and send/sendRaw frame the replies
 * onto the socket.
 */
#include "FakeService.h"

#include "common/XmlEscape.h"

#include <QDomDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>

namespace {

// Turns a bool into "1" or "0", the form the job list and Settings answers use.
QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// Closes a local or TCP socket from this side; a device of any other kind is left as it is.
void hangUp(QIODevice *socket)
{
    if (auto *local = qobject_cast<QLocalSocket *>(socket))
        local->disconnectFromServer();
    else if (auto *tcp = qobject_cast<QTcpSocket *>(socket))
        tcp->disconnectFromHost();
}

} // namespace

// Both servers are children of this object, so they are deleted with it. Naming the local server
// by a path inside m_dir gives each instance its own socket file. TCP port 0 lets the system
// choose a free port, which tcpPort reads back. Neither listen result is checked.
FakeService::FakeService()
{
    m_local = new QLocalServer(this);
    m_local->listen(m_dir.filePath(QStringLiteral("vslpro_srv")));
    connect(m_local, &QLocalServer::newConnection, this, &FakeService::onNewLocal);
    m_tcp = new QTcpServer(this);
    m_tcp->listen(QHostAddress::LocalHost, 0);
    connect(m_tcp, &QTcpServer::newConnection, this, &FakeService::onNewTcp);
}

// Removes the current socket's connections to this object, so signals emitted while the socket
// closes during teardown no longer reach its slots.
FakeService::~FakeService()
{
    if (m_socket)
        m_socket->disconnect(this);
}

QString FakeService::socketPath() const
{
    return m_local->fullServerName();
}

quint16 FakeService::tcpPort() const
{
    return m_tcp->serverPort();
}

// Walks the recorded requests from newest to oldest, parses each again and returns the root of the
// first whose Type matches. Returns a null element when none matches. A text that fails to parse
// has an empty Type, so it can only match an empty type.
QDomElement FakeService::lastRequest(const QString &type) const
{
    for (qsizetype i = requests.size() - 1; i >= 0; --i) {
        QDomDocument doc;
        doc.setContent(requests.at(i));
        if (doc.documentElement().attribute(QStringLiteral("Type")) == type)
            return doc.documentElement();
    }
    return {};
}

// Appends one entry per recorded request in arrival order, with an empty string for text that did
// not parse or had no Type, so the result always has as many entries as requests.
QStringList FakeService::requestTypes() const
{
    QStringList types;
    for (const QString &text : requests) {
        QDomDocument doc;
        doc.setContent(text);
        types.append(doc.documentElement().attribute(QStringLiteral("Type")));
    }
    return types;
}

// Drains every pending connection, since one newConnection signal can stand for several.
void FakeService::onNewLocal()
{
    while (m_local->hasPendingConnections())
        accept(m_local->nextPendingConnection(), true);
}

void FakeService::onNewTcp()
{
    while (m_tcp->hasPendingConnections())
        accept(m_tcp->nextPendingConnection(), false);
}

// The newest connection replaces m_socket. Earlier sockets keep their readyRead connection, but
// onReadyRead reads only m_socket. connections counts every accepted socket, refused ones
// included. m_brokeOnce and m_chatter are not reset here, so their effect spans connections.
void FakeService::accept(QIODevice *socket, bool local)
{
    ++connections;
    m_socket = socket;
    m_socketLocal = local;
    m_authorized = false;
    m_askedForPassword = false;
    // Drops any partial frame left by the previous client, so it cannot prefix the new client's
    // bytes.
    m_codec.reset();
    // Refusing modes send one answer and hang up without connecting onReadyRead, so nothing the
    // client sends is ever read or recorded.
    if (mode == Mode::Occupied) {
        // With occupiedBy "host1" and no refusalAttributes, the client receives <Response
        // Type='Occupied' Info='host1'/>. The extra attributes are inserted verbatim before the
        // closing slash.
        send(QStringLiteral("<Response Type='Occupied' Info='%1'%2/>")
                 .arg(XmlEscape::escape(occupiedBy), refusalAttributes));
        hangUp(socket);
        return;
    }
    if (mode == Mode::RemoteAccessDisabled || mode == Mode::NotAllowed) {
        send(QStringLiteral("<Response Type='%1'%2/>")
                 .arg(mode == Mode::NotAllowed ? "NotAllowed" : "RemoteAccessDisabled", refusalAttributes));
        hangUp(socket);
        return;
    }
    if (mode == Mode::TooManyAttempts) {
        send(QStringLiteral("<Response Type='TooManyAttempts' RetryAfter='42'/>"));
        hangUp(socket);
        return;
    }
    // No answer at all: the client only sees the connection close.
    if (mode == Mode::CloseAtOnce) {
        hangUp(socket);
        return;
    }
    connect(socket, &QIODevice::readyRead, this, &FakeService::onReadyRead);
    // The client's hang-up is answered with ours, as the service does.
    if (auto *localSocket = qobject_cast<QLocalSocket *>(socket))
        connect(localSocket, &QLocalSocket::readChannelFinished, localSocket, &QLocalSocket::disconnectFromServer);
    else if (auto *tcpSocket = qobject_cast<QTcpSocket *>(socket))
        connect(tcpSocket, &QTcpSocket::readChannelFinished, tcpSocket, &QTcpSocket::disconnectFromHost);
    // Bytes that arrived before readyRead was connected are handled by a call queued on the event
    // loop rather than left waiting for more data.
    if (socket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &FakeService::onReadyRead);
}

// m_socket is a QPointer, so it reads null once the socket is destroyed, and then nothing is done.
void FakeService::onReadyRead()
{
    if (!m_socket)
        return;
    // When the codec rejects the bytes, the connection is ended instead of guessing at the frame
    // boundaries.
    if (!m_codec.feed(m_socket->readAll())) {
        hangUp(m_socket);
        return;
    }
    // Handles every complete message already decoded; m_socket is checked on each turn so the loop
    // stops if the socket goes away.
    while (m_codec.hasMessage() && m_socket)
        handle(m_codec.takeMessage());
}

// Records every message first, even malformed ones or ones that are not a Request, so tests can
// see what was sent in any mode. Silent, Chatter and BrokenFrame are checked before authorization,
// so they apply to clients that never sent a password.
void FakeService::handle(const QString &text)
{
    requests.append(text);
    QDomDocument doc;
    if (!doc.setContent(text) || doc.documentElement().tagName() != QLatin1String("Request"))
        return;
    const QDomElement request = doc.documentElement();
    const QString type = request.attribute(QStringLiteral("Type"));
    if (mode == Mode::Silent)
        return;
    // The first request starts a timer that sends a Log answer every 5 ms without end; later
    // requests change nothing. The timer lives as long as the object and writes to whichever
    // socket is current.
    if (mode == Mode::Chatter) {
        if (!m_chatter) {
            m_chatter = new QTimer(this);
            connect(m_chatter, &QTimer::timeout, this,
                    [this] { send(QStringLiteral("<Response Type='Log' Info='00:00:00&#9;more'/>")); });
            m_chatter->start(5);
        }
        return;
    }
    // Happens once per FakeService, not once per connection; requests after it are handled
    // normally.
    if (mode == Mode::BrokenFrame && !m_brokeOnce) {
        m_brokeOnce = true;
        // A frame whose string claims more bytes than the frame holds.
        sendRaw(QByteArray::fromHex("0008000000ff00410042"));
        return;
    }
    // A matching hash authorizes without any reply, and a wrong one is answered and the connection
    // closed. When accessHash is empty, a request without a Hash attribute matches, because
    // attribute() returns an empty string for it.
    if (type == QLatin1String("Authorization")) {
        if (request.attribute(QStringLiteral("Hash")) == accessHash) {
            m_authorized = true;
        } else {
            send(QStringLiteral("<Response Type='AuthorizationFailed'/>"));
            hangUp(m_socket);
        }
        return;
    }
    // Local clients, unless localNeedsPassword is set, and all clients when no hash is set become
    // authorized on their first request of any other type.
    if ((m_socketLocal && !localNeedsPassword) || accessHash.isEmpty())
        m_authorized = true;
    // AuthorizationRequired is sent once per connection; later requests are dropped without reply
    // until a matching Authorization arrives.
    if (!m_authorized) {
        if (!m_askedForPassword)
            send(QStringLiteral("<Response Type='AuthorizationRequired'/>"));
        m_askedForPassword = true;
        return;
    }
    // Every answer frame is preceded by all junk strings. For example, with two junk entries and a
    // Refresh yielding three answers, nine frames are sent.
    const QStringList answers = answer(type, request);
    for (const QString &message : answers) {
        for (const QString &junk : junkBeforeAnswers)
            send(junk);
        send(message);
    }
}

// Missing or non-numeric Top and Sub read as 0 through toInt, so such requests aim at job 0 and
// task 0. isJob guards every index into jobs. Read-only types are answered before the
// ignoreChanges check, and change requests never get an answer.
QStringList FakeService::answer(const QString &type, const QDomElement &request)
{
    const int top = request.attribute(QStringLiteral("Top")).toInt();
    const int sub = request.attribute(QStringLiteral("Sub")).toInt();
    const bool isJob = top >= 0 && top < jobs.size();
    // Besides the job list, each pending log line becomes its own Log answer. The lines are then
    // cleared so each is reported only once.
    if (type == QLatin1String("Refresh")) {
        QStringList out{QStringLiteral("<Response Type='Refresh'><Cpu Value='12'/><Ram Value='34'/><Hdd Value='-1'/>"
                                       "<Net Value='0'/>%1</Response>")
                            .arg(jobList())};
        for (const QString &line : std::as_const(logLines))
            out.append(QStringLiteral("<Response Type='Log' Info='%1'/>").arg(XmlEscape::escape(line)));
        logLines.clear();
        return out;
    }
    // PasswordSet is 1 whenever a hash is set. The history and metrics elements are appended only
    // when enabled, so with both off, Data ends after PasswordSet.
    if (type == QLatin1String("Settings"))
        return {QStringLiteral("<Response Type='Settings'><Data><Bandwidth>%1</Bandwidth><AllowRemoteAccess>%2"
                               "</AllowRemoteAccess><PortTCP>%3</PortTCP><PasswordSet>%4</PasswordSet>%5</Data>"
                               "</Response>")
                    .arg(bandwidthKbit)
                    .arg(flag(remoteAccess))
                    .arg(port)
                    .arg(flag(!accessHash.isEmpty()))
                    .arg((historyLimits ? QStringLiteral("<HistoryUsesPerJob>100</HistoryUsesPerJob><HistoryDays>90"
                                                         "</HistoryDays><HistoryMegabytes>200</HistoryMegabytes>")
                                        : QString()) +
                         (metricsFile ? QStringLiteral("<MetricsFile>%1</MetricsFile>").arg(XmlEscape::escape(*metricsFile))
                                      : QString()))};
    // A service that keeps history has none to tell of.
    if (type == QLatin1String("History") && historyLimits)
        return {QStringLiteral("<Response Type='History' Job='%1' Known='1'/>")
                    .arg(XmlEscape::escape(request.attribute(QStringLiteral("Job"))))};
    // Task echoes Sub. A Top outside the job list gives an Edit answer with an empty body.
    if (type == QLatin1String("Edit"))
        return {QStringLiteral("<Response Type='Edit' Task='%1'>%2</Response>")
                    .arg(sub)
                    .arg(isJob ? jobDocument(jobs.at(top)) : QString())};
    // A comma follows every name: {"a","b"} gives "a,b,", and an empty list gives ",".
    if (type == QLatin1String("RefreshProcList"))
        return {QStringLiteral("<Response Type='ProcessList' List='%1'/>")
                    .arg(XmlEscape::escape(processes.join(QLatin1Char(',')) + QLatin1Char(',')))};
    if (ignoreChanges)
        return {};
    // A Create without a Job child is ignored. A clashing name is made unique rather than
    // rejected.
    if (type == QLatin1String("Create")) {
        const QDomElement job = request.firstChildElement(QStringLiteral("Job"));
        if (!job.isNull()) {
            Job created = jobFrom(job);
            created.name = uniqueName(created.name);
            jobs.append(created);
        }
    } else if (type == QLatin1String("Replace")) {
        const QDomElement job = request.firstChildElement(QStringLiteral("Job"));
        const QString oldName = job.attribute(QStringLiteral("OldName"));
        for (Job &existing : jobs) {
            if (existing.name == oldName) {
                Job replacement = jobFrom(job);
                if (replacement.name != oldName)
                    replacement.name = uniqueName(replacement.name);
                existing = replacement;
                break;
            }
        }
    } else if (type == QLatin1String("ToggleStatus") && isJob) {
        Job &job = jobs[top];
        if (sub < 0)
            job.enabled = !job.enabled;
        else if (sub < job.tasks.size())
            job.tasks[sub].enabled = !job.tasks[sub].enabled;
    } else if (type == QLatin1String("Remove") && isJob) {
        if (sub < 0)
            jobs.removeAt(top);
        else if (sub < jobs[top].tasks.size())
            jobs[top].tasks.removeAt(sub);
    } else if (type == QLatin1String("UpdateSettings")) {
        const QDomElement data = request.firstChildElement(QStringLiteral("Data"));
        const QDomElement portElement = data.firstChildElement(QStringLiteral("PortTCP"));
        if (!portElement.isNull())
            port = portElement.text().toInt();
        const QDomElement remote = data.firstChildElement(QStringLiteral("AllowRemoteAccess"));
        if (!remote.isNull())
            remoteAccess = remote.text() == QLatin1String("true");
        const QDomElement bandwidth = data.firstChildElement(QStringLiteral("Bandwidth"));
        if (!bandwidth.isNull())
            bandwidthKbit = bandwidth.text().toLongLong();
        const QDomElement hash = data.firstChildElement(QStringLiteral("AccessHash"));
        if (!hash.isNull())
            accessHash = hash.text();
        if (data.firstChildElement(QStringLiteral("ClearLogFile")).text() == QLatin1String("true"))
            logLines.clear();
        const QDomElement metrics = data.firstChildElement(QStringLiteral("MetricsFile"));
        if (!metrics.isNull() && metricsFile)
            metricsFile = metrics.text();
    }
    return {};
}

void FakeService::send(const QString &message)
{
    sendRaw(FrameCodec::encode(message));
}

// Without a current socket, the bytes are dropped. With splitAnswers, the first half goes now and
// the rest 20 ms later; for example, 11 bytes go as 5 and then 6. The delayed half goes to the
// socket it began on, and is skipped if that socket was destroyed.
void FakeService::sendRaw(const QByteArray &bytes)
{
    if (!m_socket)
        return;
    if (!splitAnswers || bytes.size() < 2) {
        m_socket->write(bytes);
        return;
    }
    const qsizetype half = bytes.size() / 2;
    m_socket->write(bytes.left(half));
    QPointer<QIODevice> socket = m_socket;
    QTimer::singleShot(20, this, [socket, rest = bytes.mid(half)] {
        if (socket)
            socket->write(rest);
    });
}

// Each job becomes a Job element with fixed trigger and last-run attributes, its tasks nested
// inside, and a newline after it.
QString FakeService::jobList() const
{
    QString out = QStringLiteral("<JobList>");
    for (const Job &job : jobs) {
        out += QStringLiteral("<Job Name='%1' Enabled='%2' TriggerState='1' NextRun='2024-03-05T22:00:00' "
                              "LastRun='' LastRes='0 / 0'>")
                   .arg(XmlEscape::escape(job.name), flag(job.enabled));
        for (const Task &task : job.tasks)
            out += QStringLiteral("<Task Type='%1' Enabled='%2' Running='0' LastRun='' LastRes=''/>")
                       .arg(XmlEscape::escape(task.type), flag(task.enabled));
        out += QStringLiteral("</Job>\n");
    }
    return out + QStringLiteral("</JobList>");
}

// Writes the same shape that jobFrom reads, so an Edit body sent back in Create keeps the name,
// the enabled flag and the task types. Task enabled states are not written and come back as
// enabled.
QString FakeService::jobDocument(const Job &job) const
{
    QString out = QStringLiteral("<Job Name='%1'><Main><Enabled>%2</Enabled></Main><TaskList>")
                      .arg(XmlEscape::escape(job.name), job.enabled ? QStringLiteral("true") : QStringLiteral("false"));
    for (const Task &task : job.tasks)
        out += QStringLiteral("<Task Type='%1'/>").arg(XmlEscape::escape(task.type));
    return out + QStringLiteral("</TaskList></Job>");
}

// A missing Name becomes "Unknown Job Name". The job is enabled only for the exact text "true",
// and every task read starts enabled.
FakeService::Job FakeService::jobFrom(const QDomElement &element)
{
    Job job;
    job.name = element.hasAttribute(QStringLiteral("Name")) ? element.attribute(QStringLiteral("Name"))
                                                            : QStringLiteral("Unknown Job Name");
    job.enabled =
        element.firstChildElement(QStringLiteral("Main")).firstChildElement(QStringLiteral("Enabled")).text() ==
        QLatin1String("true");
    const QDomElement list = element.firstChildElement(QStringLiteral("TaskList"));
    for (QDomElement task = list.firstChildElement(QStringLiteral("Task")); !task.isNull();
         task = task.nextSiblingElement(QStringLiteral("Task"))) {
        // Like the service, a kind it does not know is left out.
        const QString type = task.attribute(QStringLiteral("Type"));
        if (type != QLatin1String("Bogus"))
            job.tasks.append({type, true});
    }
    return job;
}

// Appends '#' until no job holds the name. For example, with "A" and "A#" taken, "A" becomes
// "A##".
QString FakeService::uniqueName(QString name) const
{
    const auto taken = [this](const QString &candidate) {
        return std::any_of(jobs.cbegin(), jobs.cend(), [&](const Job &job) { return job.name == candidate; });
    };
    while (taken(name))
        name += QLatin1Char('#');
    return name;
}
