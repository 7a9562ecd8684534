#pragma once

#include "tasks/TaskBase.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>

// A task kind for tests ("TestSync") that finishes inside its start, like the power
// tasks, with the exit code of field Exit and the success of field Success (when
// empty: exit code 0). Field Defer keeps the use open until finishDeferred(). Each use is
// told to the installed UseRecorder, if any.
class SyncTask : public TaskBase
{
    Q_OBJECT

public:
    static const QString Key;
    static void registerKind();

    // The Tag field of every executed use, in order; cleared by reset().
    static QStringList &trace();
    // Called at each execute, before the use ends (tests that act from inside a run).
    static std::function<void(SyncTask *)> &hook();
    static void reset();
    // Ends every deferred use, oldest first.
    static void finishDeferred();

    void stop() override { ++m_stops; }
    int stops() const { return m_stops; }

protected:
    void execute() override;

private:
    void endUse();
    static QList<QPointer<SyncTask>> &deferred();

    int m_stops = 0;
};
