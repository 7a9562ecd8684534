/*
 * Imitates a program run without starting one. execute() marks a use as running and posts its end
 * through the event queue, and stop() posts an end with code 137. endUse() records a result only
 * for the active use whose serial matches, so late or repeated ends are ignored. A process-wide
 * counter tracks the posted ends not yet delivered.
 */
#include "harness/FuzzProgramTask.h"

#include "base/Clock.h"
#include "common/ValueEncoding.h"

namespace {

// The sum of m_posted over all live tasks; a destructor takes back whatever its task still had
// outstanding.
int g_pendingEnds = 0;

} // namespace

FuzzProgramTask::FuzzProgramTask(QObject *parent) : TaskBase(parent) {}

FuzzProgramTask::~FuzzProgramTask()
{
    // Posted calls to a destroyed object are dropped with it.
    g_pendingEnds -= m_posted;
}

int FuzzProgramTask::pendingEnds()
{
    return g_pendingEnds;
}

void FuzzProgramTask::execute()
{
    if (m_useActive)
        return;
    setLastUse(Clock::current().now());
    setLastExitCode(0);
    // An end posted for an earlier use still carries the old serial and is dropped by endUse.
    ++m_useSerial;
    m_useActive = true;
    setRunning(true);
    const QString path = field(QStringLiteral("Path"));
    if (path.trimmed().isEmpty()) {
        endUse(m_useSerial, 127);
        return;
    }
    // The exit code is the Path length modulo 4, so "abcde" ends with 1.
    postEnd(int(path.size() % 4));
}

void FuzzProgramTask::stop()
{
    if (m_useActive)
        postEnd(128 + 9);
}

void FuzzProgramTask::postEnd(int exitCode)
{
    const quint64 serial = m_useSerial;
    ++m_posted;
    ++g_pendingEnds;
    QMetaObject::invokeMethod(
        this,
        [this, serial, exitCode] {
            --m_posted;
            --g_pendingEnds;
            endUse(serial, exitCode);
        },
        Qt::QueuedConnection);
}

void FuzzProgramTask::endUse(quint64 serial, int exitCode)
{
    if (!m_useActive || serial != m_useSerial)
        return;
    m_useActive = false;
    setLastExitCode(exitCode);
    // Success needs a code below 128 that equals RetS, so the 137 from stop() never counts as
    // success.
    setLastUseSuccess(exitCode < 128 && exitCode == ValueEncoding::readInt(field(QStringLiteral("RetS"))));
    setRunning(false);
    finish(exitCode);
}
