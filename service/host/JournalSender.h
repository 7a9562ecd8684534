#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

// Records for systemd's journal with fields of their own (JOB=Nightly), which a line on
// the journal's stream cannot carry: each record is one datagram to the journal's socket
// holding KEY=VALUE lines. A value with a line break in it goes as KEY, a line break, its
// length as 64 bits little-endian, the bytes and a line break.
//
// Sending never waits: a journal that does not keep up loses the record, and send() says so.
class JournalSender
{
public:
    using Field = std::pair<QByteArray, QByteArray>;

    static constexpr const char *DefaultSocket = "/run/systemd/journal/socket";

    // $VSLPRO_JOURNAL_SOCKET when set, else DefaultSocket.
    static QString socketPath();
    // Whether the journal listens: the service's output goes to it ($JOURNAL_STREAM is set)
    // or its socket exists.
    static bool isAvailable(const QString &path = socketPath());

    explicit JournalSender(const QString &path = socketPath());
    ~JournalSender();
    JournalSender(const JournalSender &) = delete;
    JournalSender &operator=(const JournalSender &) = delete;

    QString path() const { return m_path; }
    bool send(const QList<Field> &fields) const;

    // The datagram for fields. A field whose name the journal would refuse (empty, longer
    // than 64, anything but A-Z, 0-9 and '_', or a leading '_', which only the journal
    // itself may set) is left out.
    static QByteArray encode(const QList<Field> &fields);
    static bool isValidName(const QByteArray &name);

private:
    QString m_path;
    int m_socket = -1;
};
