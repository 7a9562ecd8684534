#include "base/EventLog.h"

#include "base/AtomicFile.h"
#include "base/Clock.h"

#include <QDir>
#include <QFile>

EventLog &EventLog::instance()
{
    static EventLog log;
    return log;
}

QString EventLog::dayFilePath(const QDate &date) const
{
    return m_logsFolder + QLatin1Char('/') + date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1String(".txt");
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
    }
    const QString line = now.time().toString(QStringLiteral("hh:mm:ss")) + QLatin1Char('\t') + text;
    m_pendingLines.append(line);
    m_todayLines.append(line);
    emit changed();
}

bool EventLog::loadCurrentDay()
{
    if (!m_currentDate.isValid() || m_logsFolder.isEmpty())
        return false;
    QFile file(dayFilePath(m_currentDate));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QStringList fromFile;
    while (!file.atEnd()) {
        QString line = QString::fromUtf8(file.readLine());
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!line.isEmpty())
            fromFile.prepend(line);
    }
    m_todayLines = fromFile + m_todayLines;
    return true;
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
    return AtomicFile::write(dayFilePath(m_currentDate), content);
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
    emit changed();
}

void EventLog::reset()
{
    m_logsFolder.clear();
    m_currentDate = QDate();
    m_todayLines.clear();
    m_pendingLines.clear();
}
