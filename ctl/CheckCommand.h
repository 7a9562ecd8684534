#pragma once

#include "protocol/JobDocumentCheck.h"

#include <QString>

class CtlSession;
class QTextStream;
struct CtlArguments;

// `vestrelctl check FILE...`: what the service would make of job documents, without a
// service. Also writes the findings that create and replace show before they send.
class CheckCommand
{
public:
    CheckCommand(CtlSession &session, const CtlArguments &args, QTextStream &out, QTextStream &err);

    // False when a file holds errors (or, with --strict, warnings) or no job document.
    bool run();

    // One line per finding: SOURCE:LINE: error|warning: MESSAGE.
    static void print(QTextStream &stream, const QString &source, const JobDocumentCheck::Report &report);
    // "2 errors and 1 warning".
    static QString tally(const JobDocumentCheck::Report &report);

private:
    CtlSession &m_session;
    const CtlArguments &m_args;
    QTextStream &m_out;
    QTextStream &m_err;
};
