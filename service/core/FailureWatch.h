#pragma once

#include "core/FailedUse.h"
#include "tasks/UseRecorder.h"

#include <QObject>

#include <unordered_map>

// What the tasks record their uses into while the service runs: it passes every use on to
// the run history, when one is open, and tells whoever listens of every use that ended
// without success, with what the use was of. A use is reported whether or not the history
// keeps it.
class FailureWatch : public QObject, public UseRecorder
{
    Q_OBJECT

public:
    explicit FailureWatch(QObject *parent = nullptr);

    // Not owned; nullptr: uses are not kept.
    void setHistory(UseRecorder *history) { m_history = history; }

    quint64 useStarted(const Start &start) override;
    void useOutput(quint64 use, Stream stream, const QByteArray &bytes) override;
    void useEnded(quint64 use, const End &end) override;

    // A failed use that ended without a task to tell it (one a crash interrupted).
    void report(const FailedUse &use) { emit useFailed(use); }

    int openUseCount() const { return int(m_open.size()); }

signals:
    // Any use ended, after the history recorded it.
    void useFinished();
    void useFailed(const FailedUse &use);

private:
    struct Open
    {
        Start start;
        // The history's number; 0 when it does not keep the use.
        quint64 recorded = 0;
    };

    UseRecorder *m_history = nullptr;
    std::unordered_map<quint64, Open> m_open;
    quint64 m_lastUnkept = 0;
};
