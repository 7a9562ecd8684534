#pragma once

#include "protocol/ApplyMessages.h"
#include "protocol/HistoryQuery.h"
#include "protocol/SettingsChange.h"

#include <QString>

#include <optional>

// A request as the service reads it from a client: one message whose root element is
// Request with a Type. The attributes are read for every type; the Job child and the
// settings block only for the types that carry them.
class Request
{
public:
    QString type;
    // Top and Sub: a job's position and a task's in it (-1: the whole job). 0 when missing
    // or no number.
    int top = 0;
    int sub = 0;
    // ClientInfo: who connects; empty when missing. Program is the client's name for
    // itself (ClientProgram); older clients send none.
    QString user;
    QString host;
    QString program;
    // Authorization: the password digest; empty when missing.
    QString hash;
    // Create and Replace: the first Job child as compact text, as a DOM would give it back
    // (runs of blanks between markup left out); empty without one.
    QString jobText;
    // UpdateSettings: the Data block, read from the message with its Request start and end
    // tags cut out wherever they stand; nothing when what is left is not well-formed, is
    // beyond XmlLimits, or its root is not Data.
    std::optional<SettingsChange> settings;
    // Refresh: over how many milliseconds the usage figures are wanted; 0 when missing or
    // no number (the service's latest figures, as they come).
    int windowMs = 0;
    // History: what is asked for.
    HistoryQuery history;
    // Apply: the changes, as they came.
    ApplyMessages::Received apply;

    // Nothing when the message is to be ignored: null, beyond XmlLimits, not well-formed,
    // another root than Request, or no Type.
    static std::optional<Request> read(const QString &message);

private:
    static std::optional<SettingsChange> readSettings(const QString &message);
};
