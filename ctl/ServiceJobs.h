#pragma once

#include "protocol/JobDocument.h"

#include <QList>

#include <optional>

class CtlSession;

// Every job the service holds, as its document, in list order: what export writes and
// what apply compares with. Nothing, and the session failed, when a document could not be
// had.
class ServiceJobs
{
public:
    static std::optional<QList<JobDocument>> fetch(CtlSession &session);
};
