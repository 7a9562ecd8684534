#pragma once

#include <QDate>
#include <QObject>
#include <QStringList>

// The service's daily text log. Lines are "hh:mm:ss", TAB, text. Today's lines live in
// memory (oldest first); the day file holds them newest first. Lines not yet sent to
// the connected client wait in the pending list.
//
// A day file is newest first, so a new line cannot simply be appended to it. New lines go
// to the day's journal instead (oldest first, appended and made durable by flush()), and
// the day file is written whole only when the day ends, the service stops or the log is
// cleared. The journal names the day file it continues (inode and size), so a journal that
// a crash left behind after the day file was rewritten is recognised and not read twice.
class EventLog : public QObject
{
    Q_OBJECT

public:
    static EventLog &instance();

    void setLogsFolder(const QString &folder) { m_logsFolder = folder; }
    QString logsFolder() const { return m_logsFolder; }
    void setCurrentDate(const QDate &date) { m_currentDate = date; }
    QDate currentDate() const { return m_currentDate; }
    QString dayFilePath(const QDate &date) const;

    // Stamps the text with the local time of Clock::current(). The first line of a new
    // day writes the finished day to its file and starts the new day empty. The text is
    // made one line first (see oneLine), whoever wrote it.
    void addLine(const QString &text);

    // A log line is one line of the day file, and the client splits it at its TAB: line
    // breaks, tabs and other control characters (possible in a job name through character
    // references, in a program's output or in what a client says about itself) become
    // blanks, so that no text can break a line apart or forge one of its own.
    static QString oneLine(const QString &text);

    QString journalPath(const QDate &date) const;

    // Reads the file of the current date and its journal in front of the lines in memory;
    // false when there was no day file and no journal to read.
    bool loadCurrentDay();
    // Writes the current day's file atomically and drops its journal; false when it could not
    // be written (the journal then stays).
    bool saveCurrentDay();
    // Appends the lines added since the last flush or save to the day's journal and makes them
    // durable; false when they could not be written (they are tried again next time).
    bool flush();
    // Whether every line of today is on disk.
    bool isFlushed() const { return m_flushedCount == m_todayLines.size(); }

    const QStringList &todayLines() const { return m_todayLines; }
    const QStringList &pendingLines() const { return m_pendingLines; }
    // The next client receives every line of today.
    void resetPending() { m_pendingLines = m_todayLines; }
    QStringList takePending();
    void clear();

    // Forgets everything, folder and date included (tests).
    void reset();

signals:
    // Today's lines have changed and are not on disk yet.
    void changed();

private:
    EventLog() = default;

    QString m_logsFolder;
    QDate m_currentDate;
    QStringList m_todayLines;
    QStringList m_pendingLines;
    // How many of today's lines the day file holds, and how many are on disk in the day
    // file and the journal together.
    qsizetype m_dayFileCount = 0;
    qsizetype m_flushedCount = 0;
    // After a clear, the day file must be written anew before a journal means anything.
    bool m_needsRewrite = false;
    // Whether the journal of the current day exists and continues the day file as it is.
    bool m_journalStarted = false;
};
