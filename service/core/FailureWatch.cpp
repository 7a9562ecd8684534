#include "core/FailureWatch.h"

FailureWatch::FailureWatch(QObject *parent) : QObject(parent) {}

quint64 FailureWatch::useStarted(const Start &start)
{
    // The history's own number where it keeps the use, so that the tasks and their jobs
    // speak of the use as the history does; otherwise one of ours that it never hands out.
    const quint64 recorded = m_history ? m_history->useStarted(start) : 0;
    const quint64 id = UseRecorder::isKept(recorded) ? recorded : UseRecorder::FirstUnkeptId + ++m_lastUnkept;
    m_open.insert_or_assign(id, Open{start, recorded});
    return id;
}

void FailureWatch::useOutput(quint64 use, Stream stream, const QByteArray &bytes)
{
    const auto open = m_open.find(use);
    if (open != m_open.end() && open->second.recorded && m_history)
        m_history->useOutput(open->second.recorded, stream, bytes);
}

void FailureWatch::useEnded(quint64 use, const End &end)
{
    const auto found = m_open.find(use);
    if (found == m_open.end())
        return;
    const Open open = std::move(found->second);
    m_open.erase(found);
    // The history first: whoever hears of the failure may want what it kept.
    if (open.recorded && m_history)
        m_history->useEnded(open.recorded, end);
    emit useFinished();
    if (end.success)
        return;
    FailedUse failed;
    failed.job = open.start.origin.job;
    failed.task = open.start.origin.task;
    failed.taskKind = open.start.taskKind;
    failed.account = open.start.account;
    failed.exitCode = end.exitCode;
    failed.signal = end.signal;
    failed.reason = end.reason;
    failed.use = qint64(open.recorded);
    failed.startMs = open.start.startMs;
    failed.endMs = end.endMs;
    emit useFailed(failed);
}
