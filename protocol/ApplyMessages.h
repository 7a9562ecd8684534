#pragma once

#include "protocol/JobDocument.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QXmlStreamReader;

// The "Apply" request and its answer: a set of changes to the job list that the service
// takes whole or not at all. Jobs are named by their names: a created job must not exist
// yet, a replaced or removed one must. The request:
//   <Request Type='Apply'>
//    <Create><Job Name='A'>...</Job></Create>
//    <Replace><Job Name='B'>...</Job></Replace>
//    <Remove Name='C'/>
//   </Request>
// The answer says whether the set was applied and, when it was not, why, job by job:
//   <Response Type='Apply' Applied='0'><Error Job='B'>no job is named ´B´</Error></Response>
// Older services know no such request and do not answer it.
class ApplyMessages
{
public:
    struct Change
    {
        QList<JobDocument> creates;
        // Each replaces the job of its own name.
        QList<JobDocument> replaces;
        QStringList removes;

        bool isEmpty() const { return creates.isEmpty() && replaces.isEmpty() && removes.isEmpty(); }
    };

    // The request as the service reads it, before it believes any of it: the Job elements
    // as compact text, each to be read as a "Create" would be (an empty text where a Create
    // or Replace held no Job).
    struct Received
    {
        QStringList creates;
        QStringList replaces;
        QStringList removes;
    };

    struct Error
    {
        // Empty when the error is about no one job.
        QString job;
        QString message;
    };

    struct Answer
    {
        bool applied = false;
        QList<Error> errors;
    };

    static QString request(const Change &change);
    // The reader stands on the Request start tag; reads its children up to its end tag.
    static Received readRequest(QXmlStreamReader &xml);

    static QString answer(const Answer &answer);
    // Nothing when the message is no well-formed Apply answer.
    static std::optional<Answer> readAnswer(const QString &message);
};
