#pragma once

// A job by its position in the service's job list, and a task by its position in the
// job (-1 for the whole job): the service knows jobs and tasks by nothing else.
struct JobAddress
{
    int top = -1;
    int sub = -1;
    friend bool operator==(const JobAddress &, const JobAddress &) = default;
};
