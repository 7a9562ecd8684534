#include "base/EventLog.h"

#include "base/AtomicFile.h"
#include "base/Clock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What identifies one written version of a day file: every rewrite makes a new file.
QByteArray dayFileStamp(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QByteArrayLiteral("none");
    return QByteArray::number(qulonglong(info.st_ino)) + ' ' + QByteArray::number(qlonglong(info.st_size));
}

const QByteArray JournalMark = QByteArrayLiteral("#continues ");

} // namespace

EventLog &EventLog::instance()
{
    static EventLog log;
    return log;
}

QString EventLog::dayFilePath(const QDate &date) const
{
    return m_logsFolder + QLatin1Char('/') + date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1String(".txt");
}

QString EventLog::journalPath(const QDate &date) const
{
    return m_logsFolder + QLatin1String("/.") + date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1String(".journal");
}

QString EventLog::oneLine(const QString &text)
{
    QString line = text;
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (QChar &c : line) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            c = QLatin1Char(' ');
    }
    return line;
}

void EventLog::addLine(const QString &text)
{
    const QDateTime now = Clock::current().now();
    const QDate today = now.date();
    if (!m_currentDate.isValid()) {
        m_currentDate = today;
    } else if (today > m_currentDate) {
        saveCurrentDay();
        m_currentDate = today;
        m_pendingLines.clear();
        m_todayLines.clear();
        m_dayFileCount = 0;
        m_flushedCount = 0;
        m_journalStarted = false;
        m_needsRewrite = false;
    }
    const QString line = now.time().toString(QStringLiteral("hh:mm:ss")) + QLatin1Char('\t') + oneLine(text);
    m_pendingLines.append(line);
    m_todayLines.append(line);
    emit changed();
}

bool EventLog::loadCurrentDay()
{
    if (!m_currentDate.isValid() || m_logsFolder.isEmpty())
        return false;
    QStringList fromFile;
    const QString dayPath = dayFilePath(m_currentDate);
    QFile file(dayPath);
    const bool haveDayFile = file.open(QIODevice::ReadOnly);
    if (haveDayFile) {
        while (!file.atEnd()) {
            QString line = QString::fromUtf8(file.readLine());
            while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            if (!line.isEmpty())
                fromFile.prepend(line);
        }
        file.close();
    }
    const qsizetype dayFileLines = fromFile.size();

    QFile journal(journalPath(m_currentDate));
    bool haveJournal = false;
    if (journal.open(QIODevice::ReadOnly)) {
        const QByteArray mark = journal.readLine().trimmed();
        // A journal that continues an older version of the day file was taken in by the rewrite.
        if (mark == JournalMark + dayFileStamp(dayPath)) {
            haveJournal = true;
            while (!journal.atEnd()) {
                QString line = QString::fromUtf8(journal.readLine());
                while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
                    line.chop(1);
                if (!line.isEmpty())
                    fromFile.append(line);
            }
        }
        journal.close();
        if (!haveJournal)
            QFile::remove(journal.fileName());
    }
    m_todayLines = fromFile + m_todayLines;
    m_dayFileCount = dayFileLines;
    m_flushedCount = fromFile.size();
    m_journalStarted = haveJournal;
    return haveDayFile || haveJournal;
}

bool EventLog::saveCurrentDay()
{
    if (!m_currentDate.isValid() || m_logsFolder.isEmpty())
        return false;
    if (!QDir().mkpath(m_logsFolder))
        return false;
    QByteArray content;
    for (auto it = m_todayLines.crbegin(); it != m_todayLines.crend(); ++it) {
        content += it->toUtf8();
        content += '\n';
    }
    if (!AtomicFile::write(dayFilePath(m_currentDate), content))
        return false;
    QFile::remove(journalPath(m_currentDate));
    m_journalStarted = false;
    m_needsRewrite = false;
    m_dayFileCount = m_todayLines.size();
    m_flushedCount = m_todayLines.size();
    return true;
}

bool EventLog::flush()
{
    if (!m_currentDate.isValid() || m_logsFolder.isEmpty())
        return false;
    if (m_needsRewrite)
        return saveCurrentDay();
    if (isFlushed())
        return true;
    if (!QDir().mkpath(m_logsFolder))
        return false;
    QByteArray content;
    if (!m_journalStarted)
        content = JournalMark + dayFileStamp(dayFilePath(m_currentDate)) + '\n';
    if (!m_journalStarted)
        m_flushedCount = m_dayFileCount;
    for (qsizetype i = m_flushedCount; i < m_todayLines.size(); ++i) {
        content += m_todayLines.at(i).toUtf8();
        content += '\n';
    }
    // A failed append may have left part of a line: the next try writes the journal anew.
    if (!AtomicFile::writeDurably(journalPath(m_currentDate), O_CREAT | O_APPEND | (m_journalStarted ? 0 : O_TRUNC),
                                  content)) {
        m_journalStarted = false;
        m_flushedCount = m_dayFileCount;
        return false;
    }
    m_journalStarted = true;
    m_flushedCount = m_todayLines.size();
    return true;
}

QStringList EventLog::takePending()
{
    QStringList lines;
    lines.swap(m_pendingLines);
    return lines;
}

void EventLog::clear()
{
    m_todayLines.clear();
    m_pendingLines.clear();
    m_flushedCount = 0;
    m_needsRewrite = true;
    emit changed();
}

void EventLog::reset()
{
    m_logsFolder.clear();
    m_currentDate = QDate();
    m_todayLines.clear();
    m_pendingLines.clear();
    m_dayFileCount = 0;
    m_flushedCount = 0;
    m_journalStarted = false;
    m_needsRewrite = false;
}
