#pragma once

#include "protocol/JobStatus.h"
#include "protocol/UsageFigure.h"

#include <QList>

// A "Refresh" answer: the four usage figures and the job list.
struct RefreshResponse
{
    // Percent; -1 for a probe the service lacks, and where the element is missing or its
    // Value no number.
    int cpu = -1;
    int memory = -1;
    int disk = -1;
    int network = -1;
    // The same four with their windows, in the order Cpu, Memory, Disk, Network.
    UsageFigures figures;
    bool hasJobList = false;
    QList<JobStatus> jobs;
};
