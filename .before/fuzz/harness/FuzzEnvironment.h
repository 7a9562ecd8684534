#pragma once

#include "harness/FuzzClock.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

// What every harness needs once per process: an application object, a fixed time zone
// with daylight-saving changes, the harness clock, a temporary folder, and a task
// factory in which RunProgram starts no program (FuzzProgramTask stands in for it).
class FuzzEnvironment
{
public:
    static FuzzEnvironment &instance();
    ~FuzzEnvironment();

    FuzzClock &clock() { return m_clock; }
    // A folder below the temporary folder of this process; removed at exit.
    QString folder(const QString &name) const;
    // Delivers posted events (queued calls, deferred deletes) until none is left or a
    // bound is reached; timers and sockets are left alone, so nothing depends on real time.
    static void drainPostedEvents();
    // What a fuzz target returns for a harness's verdict: 0 when problem is empty;
    // otherwise prints it and aborts, so that the fuzzer keeps the input.
    static int verdict(const QString &problem);

private:
    FuzzEnvironment();

    std::unique_ptr<QCoreApplication> m_app;
    FuzzClock m_clock;
    QTemporaryDir m_dir;
};
