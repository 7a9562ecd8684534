#pragma once

#include "metrics/MetricsSnapshot.h"

#include <QByteArray>
#include <QString>

// The metrics as a textfile collector reads them: the Prometheus text exposition format,
// every family with its HELP and TYPE lines, names prefixed "vestrel_" and carrying their
// unit. Jobs are labelled job_name (a scrape adds a "job" label of its own) and tasks by
// their number from 1.
class MetricsText
{
public:
    static QByteArray render(const MetricsSnapshot &snapshot);
    // A label value as the format wants it between its quotes: backslash, double quote and
    // line feed escaped, everything else as it is.
    static QString escapeLabelValue(const QString &value);
};
