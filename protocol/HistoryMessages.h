#pragma once

#include "protocol/HistoryQuery.h"
#include "protocol/UseRecord.h"

#include <QList>
#include <QString>

#include <optional>

class QXmlStreamAttributes;

// The "History" request and its answer. The request is one element whose attributes say
// what is wanted:
//   <Request Type='History' Job='Backup' Since='ms' Until='ms' FailedOnly='true' Limit='20' Use='17'/>
// (every attribute but Job may be left out). The answer holds one Use element per use,
// newest first, with what a table shows; about one use (Use given), also what it wrote,
// each stream as base64 text, since a program may write bytes no XML can carry:
//   <Response Type='History' Job='Backup' Known='1'>
//    <Use Id='17' Task='0' TaskKind='RunProgram' Trigger='Countdown' TriggerIndex='0'
//         StartedBy='' Start='ms' End='ms' ExitCode='3' Signal='' Success='0' Reason=''
//         Account='root' FirstLine='...'>
//     <Output Stream='out' Skipped='0'><Head>...</Head><Tail>...</Tail></Output>
//    </Use>
//   </Response>
// Known says whether a job of that name exists now; a removed job's uses are kept until
// their age runs out. Older services know no such request and do not answer it.
class HistoryMessages
{
public:
    struct Answer
    {
        QString job;
        bool known = false;
        QList<UseRecord> uses;
    };

    static QString request(const HistoryQuery &query);
    // From the Request element's attributes; Limit is held within 1 and MaxLimit.
    static HistoryQuery readQuery(const QXmlStreamAttributes &attributes);

    static QString answer(const Answer &answer);
    // Nothing when the message is no well-formed History answer.
    static std::optional<Answer> readAnswer(const QString &message);
};
