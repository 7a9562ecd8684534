#pragma once

#include "protocol/JobDocument.h"

#include <optional>

// An "Edit" answer: the job document of the job asked for.
struct EditResponse
{
    // Task: the Sub of the request, echoed; 0 when missing or no number.
    int task = 0;
    // Nothing when the service knows no job at the position asked for.
    std::optional<JobDocument> job;
};
