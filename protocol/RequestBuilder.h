#pragma once

#include "protocol/SettingsChange.h"

#include <QString>

class JobDocument;

// The text of every request a client sends. Values are escaped, so any text arrives intact
// at the service's parser; attribute values are single-quoted.
class RequestBuilder
{
public:
    // hash: PasswordDigest::of the password.
    static QString authorization(const QString &hash);
    // rateMs: how often the client asks; the service does not read it. windowMs: when more
    // than 0, the usage figures are wanted as the mean over about that many milliseconds up
    // to now (a service that does not know this answers with its latest figures).
    static QString refresh(int rateMs, int windowMs = 0);
    // The job document, compact, without OldName.
    static QString create(const JobDocument &job);
    // The job document, compact, with oldName as the OldName of the job it replaces.
    static QString replace(const JobDocument &job, const QString &oldName);
    // The requests about a job at position top, or its task at position sub (-1: the whole job).
    static QString edit(int top, int sub);
    static QString start(int top, int sub);
    static QString stop(int top, int sub);
    static QString toggleStatus(int top, int sub);
    static QString remove(int top, int sub);
    // program: the client's name for itself (ClientProgram); left out when empty.
    static QString clientInfo(const QString &user, const QString &host, const QString &program = QString());
    static QString refreshProcList();
    static QString settings();
    // Holds only the elements change has, in the order Bandwidth, Debug, AllowRemoteAccess,
    // PortTCP, AccessHash, ClearLogFile, KeepLogDays, HistoryUsesPerJob, HistoryDays,
    // HistoryMegabytes; booleans as "true" or "false".
    static QString updateSettings(const SettingsChange &change);

private:
    static QString jobAction(QLatin1String type, int top, int sub);
    static QString withJob(QLatin1String type, const JobDocument &job);
};
