#pragma once

#include <QDate>
#include <QMap>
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
// A day whose file could not be written yet (a full disk) stays in memory, its journal on
// disk, until a later save writes it.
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
    // day writes the finished day to its file (or keeps it until that succeeds) and starts
    // the new day with what its file already holds. The text is made one line first (see
    // oneLine), whoever wrote it.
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
    // Takes the journal of every other day that a crash left behind into that day's file;
    // false when a day file could not be written (the day is kept and tried again by the
    // next flush or save).
    bool mergeLeftoverJournals();
    // Writes the current day's file, and every finished day not written yet, atomically and
    // drops their journals; false when one could not be written (its journal then stays).
    bool saveCurrentDay();
    // Writes the finished days not written yet, then appends the lines added since the last
    // flush or save to the day's journal and makes them durable; false when something could
    // not be written (it is tried again next time).
    bool flush();
    // Whether every line of today and of the days before is on disk.
    bool isFlushed() const { return m_finishedDays.isEmpty() && m_flushedCount == m_todayLines.size(); }
    // Days that ended and whose files are still to be written.
    QList<QDate> unsavedDays() const { return m_finishedDays.keys(); }

    const QStringList &todayLines() const { return m_todayLines; }
    const QStringList &pendingLines() const { return m_pendingLines; }
    // The next client receives every line of today.
    void resetPending() { m_pendingLines = m_todayLines; }
    QStringList takePending();
    void clear();

    // How many days before today the day files are kept; 0 keeps every one. A folder thus
    // holds at most days + 1 day files (today's among them) and their journals.
    void setKeepDays(int days) { m_keepDays = days; }
    int keepDays() const { return m_keepDays; }
    // Removes the day files and journals of the days further back than the kept ones, as
    // Clock::current() tells the date, and forgets such days still waiting to be written.
    // Only regular files in the logs folder that are named exactly as this log names its
    // own are touched; a link, a folder or any other name stays. Returns how many went.
    int removeExpiredDays();

    // Forgets everything, folder and date included (tests).
    void reset();

signals:
    // Today's lines have changed and are not on disk yet.
    void changed();

private:
    EventLog() = default;

    struct DayOnDisk
    {
        QStringList lines; // oldest first
        qsizetype dayFileLines = 0;
        bool haveDayFile = false;
        bool haveJournal = false;
    };
    // The day file and the journal that continues it; a journal that a rewrite already took
    // in is removed.
    DayOnDisk readDay(const QDate &date) const;
    bool writeDayFile(const QDate &date, const QStringList &lines) const;
    bool saveFinishedDays();
    bool flushToday();
    bool saveToday();
    void startDay(const QDate &date);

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
    // Whole days, oldest line first, whose files are still to be written.
    QMap<QDate, QStringList> m_finishedDays;
    int m_keepDays = 0;
};
