/*
 * Keeps the tail of a message from its first "<JobList" to the end, and cuts a new message there
 * when its tail is the same.
 */
#include "net/JobListCache.h"

namespace {
const QLatin1String kJobList("<JobList");
}

QString JobListCache::withoutKnownJobList(const QString &message) const
{
    if (m_jobList.isEmpty())
        return {};
    const qsizetype at = message.indexOf(kJobList);
    // The compared tail runs to the end of the message, so it takes in the closing tag too.
    if (at < 0 || QStringView(message).mid(at) != m_jobList)
        return {};
    return message.left(at) + QLatin1String("</Response>");
}

QString JobListCache::withoutJobList(const QString &message)
{
    // Every value the service sends is escaped, so "<JobList" only ever starts the element.
    const qsizetype at = message.indexOf(kJobList);
    return at < 0 ? QString() : message.left(at) + QLatin1String("</Response>");
}

void JobListCache::remember(const QString &message)
{
    const qsizetype at = message.indexOf(kJobList);
    // A message without a job list clears the memory, so the next comparison fails.
    m_jobList = at < 0 ? QString() : message.mid(at);
}
