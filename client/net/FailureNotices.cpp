#include "net/FailureNotices.h"

#include "net/SessionClock.h"
#include "protocol/JobListReader.h"

#include <QDateTime>
#include <QLocale>
#include <QXmlStreamReader>

#include <algorithm>

FailureNotices::FailureNotices(QObject *parent) : QObject(parent), m_clock(&SessionClock::system())
{
    qRegisterMetaType<FailureNotice>();
}

void FailureNotices::setClock(const SessionClock *clock)
{
    m_clock = clock ? clock : &SessionClock::system();
}

qint64 FailureNotices::now() const
{
    return m_clock->nowMs();
}

HistoryQuery FailureNotices::query(const QString &job)
{
    HistoryQuery query;
    query.job = job;
    query.failedOnly = true;
    query.limit = HistoryLimit;
    return query;
}

void FailureNotices::connected(const QString &server)
{
    // Answers asked for on a connection that ended will not come.
    m_waiting.clear();
    if (server == m_server)
        return;
    m_server = server;
    m_known.clear();
    m_bursts.clear();
    m_hasList = false;
    m_speaksQuiet = false;
}

void FailureNotices::remember(const QList<JobStatus> &jobs)
{
    take(jobs, false);
}

void FailureNotices::jobList(const QList<JobStatus> &jobs)
{
    take(jobs, m_hasList);
}

namespace {

std::optional<QList<JobStatus>> readList(const QString &text)
{
    QXmlStreamReader xml(text);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"JobList")
            return JobListReader::readAll(xml);
    }
    return std::nullopt;
}

} // namespace

void FailureNotices::rememberText(const QString &text)
{
    if (const std::optional<QList<JobStatus>> jobs = readList(text))
        remember(*jobs);
}

void FailureNotices::jobListText(const QString &text)
{
    if (const std::optional<QList<JobStatus>> jobs = readList(text))
        jobList(*jobs);
}

bool FailureNotices::hasNewFailure(const Known &before, const JobStatus &now)
{
    // The use that ended last: with tasks running side by side, one that started earlier
    // may end later, so the number can go down as well as up.
    if (now.lastUseId == before.lastUseId)
        return false;
    const QString &recent = now.recentResults;
    // A list that does not say how they ended: the history knows.
    if (recent.isEmpty())
        return true;
    // The marks are the newest results, oldest first, and the oldest fall off at the cap:
    // the new ones are what is left after the longest part the marks before end with.
    qsizetype added = 1;
    while (added < recent.size() && !before.recent.endsWith(QStringView(recent).left(recent.size() - added)))
        ++added;
    return QStringView(recent).right(added).contains(u'0');
}

void FailureNotices::take(const QList<JobStatus> &jobs, bool tell)
{
    QHash<QString, Known> known;
    known.reserve(jobs.size());
    for (const JobStatus &job : jobs) {
        if (!job.hasName)
            continue;
        const Known now{job.lastUseId, job.recentResults};
        const auto before = m_known.constFind(job.name);
        m_speaksQuiet = m_speaksQuiet || job.quiet;
        // The job's own choice, as the service has it now, whoever made it.
        if (tell && !job.quiet && before != m_known.cend() && hasNewFailure(*before, job) &&
            (!m_wanted || m_wanted(job.name))) {
            Waiting &waiting = m_waiting[job.name];
            if (waiting.asked == 0)
                waiting.afterUseId = job.lastUseId > before->lastUseId ? before->lastUseId
                                                                        : std::max<qint64>(0, job.lastUseId - 1);
            ++waiting.asked;
            emit historyWanted(job.name, waiting.afterUseId);
        }
        known.insert(job.name, now);
    }
    // Gone or renamed: what it was is no longer news for anyone.
    for (auto it = m_bursts.begin(); it != m_bursts.end();)
        it = known.contains(it.key()) ? std::next(it) : m_bursts.erase(it);
    for (auto it = m_waiting.begin(); it != m_waiting.end();)
        it = known.contains(it.key()) ? std::next(it) : m_waiting.erase(it);
    m_known = std::move(known);
    m_hasList = true;
}

int FailureNotices::room(Burst &burst)
{
    const qint64 since = now() - BurstWindowMs;
    burst.shownAt.removeIf([since](qint64 at) { return at <= since; });
    return BurstLimit - int(burst.shownAt.size());
}

void FailureNotices::historyArrived(const HistoryMessages::Answer &answer)
{
    const auto waiting = m_waiting.find(answer.job);
    if (waiting == m_waiting.end())
        return;
    const qint64 after = waiting->afterUseId;
    Burst &burst = m_bursts[answer.job];
    QList<UseRecord> failed;
    for (const UseRecord &use : answer.uses) {
        if (use.id > after && !use.success && !use.isRunning() && !burst.handled.contains(use.id))
            failed.append(use);
    }
    if (burst.handled.size() > MaxHandled)
        burst.handled.clear();
    for (const UseRecord &use : std::as_const(failed))
        burst.handled.insert(use.id);
    // Told oldest first, as they happened.
    std::sort(failed.begin(), failed.end(), [](const UseRecord &a, const UseRecord &b) { return a.id < b.id; });
    if (!failed.isEmpty())
        waiting->afterUseId = failed.constLast().id;
    if (--waiting->asked <= 0)
        m_waiting.erase(waiting);
    if (failed.isEmpty())
        return;

    const int free = room(burst);
    const int count = int(failed.size());
    if (free <= 0 || burst.held > 0) {
        burst.held += count;
        burst.newestHeld = failed.constLast();
        return;
    }
    if (count <= free) {
        for (const UseRecord &use : std::as_const(failed)) {
            burst.shownAt.append(now());
            tell(answer.job, use, 0);
        }
        return;
    }
    // The last place in the window tells the newest and counts the rest.
    for (int i = 0; i < free - 1; ++i) {
        burst.shownAt.append(now());
        tell(answer.job, failed.at(i), 0);
    }
    burst.shownAt.append(now());
    tell(answer.job, failed.constLast(), count - free);
}

void FailureNotices::tick()
{
    for (auto it = m_bursts.begin(); it != m_bursts.end(); ++it) {
        Burst &burst = it.value();
        if (burst.held == 0 || room(burst) <= 0)
            continue;
        burst.shownAt.append(now());
        const int more = burst.held - 1;
        burst.held = 0;
        tell(it.key(), burst.newestHeld, more);
    }
}

void FailureNotices::tell(const QString &job, const UseRecord &use, int more)
{
    QString why = use.reason;
    if (why.isEmpty() && use.signal)
        why = tr("ended by signal %1").arg(*use.signal);
    else if (why.isEmpty() && use.exitCode)
        why = tr("exit code %1").arg(*use.exitCode);
    else if (why.isEmpty())
        why = tr("failed");
    const QString kind = m_kindNames ? m_kindNames(use.taskKind) : use.taskKind;
    const QDateTime ended = QDateTime::fromMSecsSinceEpoch(use.endMs.value_or(use.startMs));
    const QString when = QLocale().toString(ended, QLocale::ShortFormat);
    QStringList lines{why, kind.isEmpty() ? when : tr("%1 task, %2").arg(kind, when)};
    if (more > 0)
        lines << (more == 1 ? tr("…and 1 more failure") : tr("…and %1 more failures").arg(more));
    emit noticeReady({job, tr("%1 failed").arg(job), lines.join(QLatin1Char('\n'))});
}
