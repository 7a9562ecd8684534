#pragma once

#include "common/FrameCodec.h"

#include <QDomElement>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

class QIODevice;
class QLocalServer;
class QTcpServer;
class QTimer;

// A stand-in for the service inside the test process: it speaks the wire format on a
// local socket and on a loopback TCP port, keeps a small job list, and can be told to
// misbehave. Every request it receives is kept for the test to look at.
class FakeService : public QObject
{
    Q_OBJECT

public:
    enum class Mode {
        Normal,
        Occupied,
        RemoteAccessDisabled,
        // The local socket's peer is no administrator.
        NotAllowed,
        // Wrong passwords came before: says how long to wait and hangs up.
        TooManyAttempts,
        // Hangs up at once, without a word.
        CloseAtOnce,
        // Reads requests and never answers.
        Silent,
        // Answers the first request with bytes that are no frame.
        BrokenFrame,
        // Sends log lines without end and never answers.
        Chatter,
    };

    struct Task
    {
        QString type;
        bool enabled = true;
    };
    struct Job
    {
        QString name;
        bool enabled = true;
        QList<Task> tasks;
    };

    FakeService();
    ~FakeService() override;

    QString socketPath() const;
    quint16 tcpPort() const;

    Mode mode = Mode::Normal;
    QString occupiedBy;
    // Attributes written into the Occupied, RemoteAccessDisabled or NotAllowed answer as
    // they are (" Reason='NoPassword'"); none by default, as older services send.
    QString refusalAttributes;
    // Empty: no password; TCP clients must send this hash otherwise.
    QString accessHash;
    // Local clients too are asked for the password, as only an impostor would.
    bool localNeedsPassword = false;
    // Requests that change jobs or settings are received but have no effect.
    bool ignoreChanges = false;
    // Answers leave in two parts, the second a little later.
    bool splitAnswers = false;
    // Sent before every proper answer: text that is no Response at all.
    QStringList junkBeforeAnswers;

    // The settings tell how much run history is kept, and History is answered (with no
    // uses), as a service that keeps history does; off: as an older one, silent on History.
    bool historyLimits = false;
    // Where metrics go: sent in the settings and changed by UpdateSettings; none: as an older
    // service, silent about it.
    std::optional<QString> metricsFile;

    QList<Job> jobs;
    QStringList logLines;
    QStringList processes;
    int port = 54210;
    bool remoteAccess = true;
    qint64 bandwidthKbit = 100000;

    // Every request received, as text, in order.
    QStringList requests;
    int connections = 0;

    QDomElement lastRequest(const QString &type) const;
    QStringList requestTypes() const;

private slots:
    void onNewLocal();
    void onNewTcp();

private:
    void accept(QIODevice *socket, bool local);
    void onReadyRead();
    void handle(const QString &text);
    QStringList answer(const QString &type, const QDomElement &request);
    void send(const QString &message);
    void sendRaw(const QByteArray &bytes);
    QString jobList() const;
    QString jobDocument(const Job &job) const;
    static Job jobFrom(const QDomElement &element);
    QString uniqueName(QString name) const;

    QTemporaryDir m_dir;
    QLocalServer *m_local = nullptr;
    QTcpServer *m_tcp = nullptr;
    QPointer<QIODevice> m_socket;
    bool m_socketLocal = false;
    bool m_authorized = false;
    bool m_askedForPassword = false;
    bool m_brokeOnce = false;
    QTimer *m_chatter = nullptr;
    FrameCodec m_codec;
};
