/*
 * Keeps the event log, one file per day, with each line stored as time, a TAB and the text.
 * addLine keeps lines in memory: today's lines for the files, and pending lines for takePending.
 * flush appends lines the day file lacks to a hidden journal. The journal's first line stamps the
 * version of the day file it continues. A full save rewrites the day file atomically and removes
 * its journal. Days that have ended stay in memory until their file is written.
 */
#include "base/EventLog.h"

#include "base/AtomicFile.h"
#include "base/Clock.h"
#include "base/SafeFile.h"

#include <QDebug>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What identifies one written version of a day file: every rewrite makes a new file.
QByteArray dayFileStamp(const QString &path)
{
    // The inode number and the size. The atomic write renames a new file into place, so each
    // rewrite gets a new inode. A missing file gives "none".
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QByteArrayLiteral("none");
    return QByteArray::number(qulonglong(info.st_ino)) + ' ' + QByteArray::number(qlonglong(info.st_size));
}

// The journal's first line is this mark followed by the day file's stamp.
const QByteArray JournalMark = QByteArrayLiteral("#continues ");

} // namespace

// Every caller shares this one log.
EventLog &EventLog::instance()
{
    static EventLog log;
    return log;
}

QString EventLog::dayFilePath(const QDate &date) const
{
    // The day file is named yyyy-MM-dd.txt inside the logs folder.
    return m_logsFolder + QLatin1Char('/') + date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1String(".txt");
}

QString EventLog::journalPath(const QDate &date) const
{
    // The journal is hidden, with a leading dot, beside the day file.
    return m_logsFolder + QLatin1String("/.") + date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1String(".journal");
}

QString EventLog::oneLine(const QString &text)
{
    QString line = text;
    // CRLF becomes a single space before the loop runs; otherwise its two characters would become
    // two spaces.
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
    // The first line only sets the date; nothing is read from disk here.
    if (!m_currentDate.isValid()) {
        m_currentDate = today;
    } else if (today > m_currentDate) {
        // The day's lines are dropped only once its file holds them: a full disk keeps them.
        m_finishedDays[m_currentDate] += m_todayLines;
        saveFinishedDays();
        startDay(today);
    }
    const QString line = now.time().toString(QStringLiteral("hh:mm:ss")) + QLatin1Char('\t') + oneLine(text);
    // A line goes to both lists: the pending list is emptied by takePending, and today's list is
    // kept for the files.
    m_pendingLines.append(line);
    m_todayLines.append(line);
    emit changed();
}

void EventLog::startDay(const QDate &date)
{
    m_currentDate = date;
    m_pendingLines.clear();
    m_todayLines.clear();
    m_dayFileCount = 0;
    m_flushedCount = 0;
    m_journalStarted = false;
    m_needsRewrite = false;
    if (m_finishedDays.contains(date)) {
        // A day kept in memory (the clock went back, say) already holds what its files held.
        m_todayLines = m_finishedDays.take(date);
        // The whole day file must be written again, because the lines held in memory replace what
        // its files hold.
        m_needsRewrite = true;
    } else {
        // A day that has a file already (the clock was set back before) goes on from it.
        loadCurrentDay();
    }
}

namespace {

QStringList linesOf(const QByteArray &content)
{
    QStringList lines;
    for (const QByteArray &raw : content.split('\n')) {
        QString line = QString::fromUtf8(raw);
        // Carriage returns are trimmed and blank lines are dropped.
        while (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

} // namespace

EventLog::DayOnDisk EventLog::readDay(const QDate &date) const
{
    DayOnDisk day;
    const QString dayPath = dayFilePath(date);
    const SafeFile::Content dayFile = SafeFile::read(dayPath);
    day.haveDayFile = dayFile.ok();
    if (day.haveDayFile) {
        day.lines = linesOf(dayFile.bytes);
        // The day file holds the newest line first; reversing it puts the oldest line first, as in
        // memory.
        std::reverse(day.lines.begin(), day.lines.end());
    } else if (dayFile.status != SafeFile::Status::Missing) {
        qWarning().noquote() << "could not read " + dayPath + ": " + SafeFile::describe(dayFile.status);
    }
    // Counted before the journal's lines are appended, so this is what the day file alone holds.
    day.dayFileLines = day.lines.size();

    const QString journalFile = journalPath(date);
    const SafeFile::Content journal = SafeFile::read(journalFile);
    if (journal.ok()) {
        const qsizetype markEnd = journal.bytes.indexOf('\n');
        // The mark is the first line, trimmed; a journal without a newline is all mark.
        const QByteArray mark = journal.bytes.left(markEnd < 0 ? journal.bytes.size() : markEnd).trimmed();
        // A journal that continues an older version of the day file was taken in by the rewrite.
        if (mark == JournalMark + dayFileStamp(dayPath)) {
            day.haveJournal = true;
            if (markEnd >= 0)
                day.lines += linesOf(journal.bytes.mid(markEnd + 1));
        } else {
            // The day file was written after this journal began, so it already holds the journal's
            // lines.
            QFile::remove(journalFile);
        }
    } else if (journal.status != SafeFile::Status::Missing) {
        qWarning().noquote() << "could not read " + journalFile + ": " + SafeFile::describe(journal.status);
    }
    return day;
}

bool EventLog::loadCurrentDay()
{
    if (!m_currentDate.isValid() || m_logsFolder.isEmpty())
        return false;
    const DayOnDisk day = readDay(m_currentDate);
    // Lines read from disk come before lines added in memory since then.
    m_todayLines = day.lines + m_todayLines;
    m_dayFileCount = day.dayFileLines;
    // Every line read, from the day file and the journal, counts as already flushed.
    m_flushedCount = day.lines.size();
    m_journalStarted = day.haveJournal;
    return day.haveDayFile || day.haveJournal;
}

bool EventLog::mergeLeftoverJournals()
{
    if (!m_currentDate.isValid() || m_logsFolder.isEmpty())
        return false;
    // Journals of other days are leftovers; they are merged into memory and then saved as day
    // files.
    const QStringList journals =
        QDir(m_logsFolder).entryList({QStringLiteral(".*.journal")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : journals) {
        const QDate date = QDate::fromString(name.mid(1, 10), QStringLiteral("yyyy-MM-dd"));
        // The current day is handled by flush, and a day already held is skipped.
        if (!date.isValid() || date == m_currentDate || m_finishedDays.contains(date))
            continue;
        DayOnDisk day = readDay(date);
        if (day.haveJournal)
            m_finishedDays.insert(date, std::move(day.lines));
    }
    return saveFinishedDays();
}

bool EventLog::writeDayFile(const QDate &date, const QStringList &lines) const
{
    if (!SafeFile::makeFolder(m_logsFolder))
        return false;
    QByteArray content;
    // The list is written back to front, so the file holds the newest line first.
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        content += it->toUtf8();
        content += '\n';
    }
    if (!AtomicFile::write(dayFilePath(date), content))
        return false;
    // The journal is removed only after the day file holds all of its lines.
    QFile::remove(journalPath(date));
    return true;
}

bool EventLog::saveFinishedDays()
{
    bool allSaved = true;
    for (auto it = m_finishedDays.begin(); it != m_finishedDays.end();) {
        if (writeDayFile(it.key(), it.value())) {
            // Only days that were written are dropped; the others are tried again on the next
            // save.
            it = m_finishedDays.erase(it);
        } else {
            allSaved = false;
            ++it;
        }
    }
    return allSaved;
}

bool EventLog::saveCurrentDay()
{
    if (!m_currentDate.isValid() || m_logsFolder.isEmpty())
        return false;
    // Earlier days are saved first, and today is tried even when they fail.
    const bool earlierDays = saveFinishedDays();
    return saveToday() && earlierDays;
}

bool EventLog::saveToday()
{
    if (!writeDayFile(m_currentDate, m_todayLines))
        return false;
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
    const bool earlierDays = saveFinishedDays();
    return flushToday() && earlierDays;
}

bool EventLog::flushToday()
{
    // A day taken from memory, or a cleared day, is rewritten whole rather than journalled.
    if (m_needsRewrite)
        return saveToday();
    if (m_flushedCount == m_todayLines.size())
        return true;
    if (!SafeFile::makeFolder(m_logsFolder))
        return false;
    const QString journal = journalPath(m_currentDate);
    QByteArray content;
    if (!m_journalStarted) {
        content = JournalMark + dayFileStamp(dayFilePath(m_currentDate)) + '\n';
        m_flushedCount = m_dayFileCount;
        // A journal begins anew anyway: whatever else took its name (a FIFO, a link) goes.
        if (!SafeFile::isRegular(journal))
            ::unlink(QFile::encodeName(journal).constData());
    }
    for (qsizetype i = m_flushedCount; i < m_todayLines.size(); ++i) {
        content += m_todayLines.at(i).toUtf8();
        content += '\n';
    }
    // A failed append may have left part of a line: the next try writes the journal anew.
    if (!AtomicFile::writeDurably(journal, O_CREAT | O_APPEND | (m_journalStarted ? 0 : O_TRUNC),
                                  content)) {
        // Once the journal may hold part of a line, the whole journal is written again on the next
        // try.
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
    // Swapping the lists hands over the pending lines and leaves the list empty.
    lines.swap(m_pendingLines);
    return lines;
}

void EventLog::clear()
{
    m_todayLines.clear();
    m_pendingLines.clear();
    m_flushedCount = 0;
    // The next flush writes the emptied list over the day file and removes the journal.
    m_needsRewrite = true;
    emit changed();
}

namespace {

// The date a file of the logs folder is named after, when it is a day file or a journal of
// this log; an invalid date for any other name.
QDate dateOfLogFile(const QString &name)
{
    static const QString dayFormat = QStringLiteral("yyyy-MM-dd");
    QString stamp;
    // "yyyy-MM-dd.txt" is 14 characters long; ".yyyy-MM-dd.journal" is 19.
    if (name.size() == 14 && name.endsWith(QLatin1String(".txt")))
        stamp = name.left(10);
    else if (name.size() == 19 && name.startsWith(QLatin1Char('.')) && name.endsWith(QLatin1String(".journal")))
        stamp = name.mid(1, 10);
    const QDate date = QDate::fromString(stamp, dayFormat);
    // Only the name this log itself would give that date: no other spelling of it.
    return date.isValid() && date.toString(dayFormat) == stamp ? date : QDate();
}

} // namespace

int EventLog::removeExpiredDays()
{
    // A keepDays of 0 or less keeps every day.
    if (m_keepDays <= 0 || m_logsFolder.isEmpty())
        return 0;
    // With keepDays 7, files dated before today minus 7 days are removed, and the file of that day
    // itself is kept.
    const QDate oldestKept = Clock::current().now().date().addDays(-m_keepDays);
    // Held days that are too old are dropped without being written.
    for (auto it = m_finishedDays.begin(); it != m_finishedDays.end();)
        it = it.key() < oldestKept ? m_finishedDays.erase(it) : std::next(it);

    const int folder = ::open(QFile::encodeName(m_logsFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return 0;
    // The listing gets a descriptor of its own: closedir closes it.
    DIR *listing = ::fdopendir(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    int removed = 0;
    while (listing) {
        const dirent *entry = ::readdir(listing);
        if (!entry)
            break;
        const QString name = QFile::decodeName(entry->d_name);
        const QDate date = dateOfLogFile(name);
        // The current day's files are never removed, even when their date has expired.
        if (!date.isValid() || date >= oldestKept || date == m_currentDate)
            continue;
        // Looked at, and removed, by its name in this folder: a link is never followed.
        struct stat info {};
        // Only regular files are removed.
        if (::fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
            continue;
        if (::unlinkat(folder, entry->d_name, 0) == 0)
            ++removed;
        else
            qWarning().noquote() << "could not remove " + m_logsFolder + QLatin1Char('/') + name + ": " +
                                        QString::fromLocal8Bit(std::strerror(errno));
    }
    if (listing)
        ::closedir(listing);
    ::close(folder);
    return removed;
}

void EventLog::reset()
{
    // The log returns to its state before setup. Nothing is written, and lines held in memory are
    // lost.
    m_logsFolder.clear();
    m_currentDate = QDate();
    m_todayLines.clear();
    m_pendingLines.clear();
    m_dayFileCount = 0;
    m_flushedCount = 0;
    m_journalStarted = false;
    m_needsRewrite = false;
    m_finishedDays.clear();
    m_keepDays = 0;
}
