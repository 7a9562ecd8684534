/*
 * Keeps one process-wide recorder pointer that install() sets and installed() returns.
 */
#include "tasks/UseRecorder.h"

namespace {

UseRecorder *g_recorder = nullptr;

} // namespace

UseRecorder *UseRecorder::installed()
{
    return g_recorder;
}

void UseRecorder::install(UseRecorder *recorder)
{
    g_recorder = recorder;
}
