#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Lines for systemd's journal. When a stream is the one that systemd connected to the
// journal, each line starts with its syslog priority in angle brackets ("<4>"), which the
// journal keeps as the line's level and strips from the text, so that
// "journalctl -u VSLProSvc -p warning" shows only what matters. Anywhere else, a terminal
// above all, lines go out as they are.
class JournalStream
{
public:
    enum class Priority { Critical = 2, Error = 3, Warning = 4, Notice = 5, Info = 6, Debug = 7 };

    // Prefixes when fd is the stream named by $JOURNAL_STREAM and not a terminal.
    explicit JournalStream(int fd);

    bool isPrefixed() const { return m_prefixed; }
    void setPrefixed(bool prefixed) { m_prefixed = prefixed; }

    void write(Priority priority, const QString &text);

    static Priority priorityOf(QtMsgType type);
    // Every line of text, with the prefix or without, each ending in a newline. One
    // newline at the end of text ends its last line rather than adding an empty one.
    static QByteArray format(Priority priority, const QString &text, bool prefixed);
    // Whether a file with this device and inode is the stream in journalStream, the value
    // of $JOURNAL_STREAM ("device:inode" in decimal).
    static bool isJournalStream(const QByteArray &journalStream, quint64 device, quint64 inode);

private:
    int m_fd = -1;
    bool m_prefixed = false;
};
