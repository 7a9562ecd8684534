#pragma once

#include <QDate>
#include <QObject>
#include <QStringList>

// The service's daily text log. Lines are "hh:mm:ss", TAB, text. Today's lines live in
// memory (oldest first); the day file holds them newest first. Lines not yet sent to
// the connected client wait in the pending list.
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
    // day writes the finished day to its file and starts the new day empty.
    void addLine(const QString &text);

    // Reads the file of the current date in front of the lines in memory; false when it could not be read.
    bool loadCurrentDay();
    // Writes the current day's file atomically; false when it could not be written.
    bool saveCurrentDay();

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
};
