#pragma once

#include "ctl/JobSetPlan.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class CtlSession;
class QTextStream;
struct CtlArguments;

// `vestrelctl apply PATH...`: makes the service's jobs match a set of job document files,
// by job name, over one connection and as one change set the service takes whole or not
// at all. Exits 0 when nothing changed (or would), 2 when something did (or would), 1 on
// any error, with nothing applied.
class ApplyCommand
{
public:
    ApplyCommand(CtlSession &session, const CtlArguments &args, QTextStream &out, QTextStream &err);

    bool run();

    // The files PATHS name: a file as it is, a folder as every *.xml in it (not below it),
    // by name. Nothing, with error set, for a path that is neither.
    static std::optional<QStringList> files(const QStringList &paths, QString *error);

private:
    struct Problem
    {
        QString file;
        QString job; // null when the problem is about no one job
        QString message;
        int line = 0;
    };

    // Reads and checks every file; the problems found go to m_problems.
    QList<JobSetPlan::Wanted> readAll(const QStringList &paths);
    bool finish(const JobSetPlan *plan);
    void printText(const JobSetPlan &plan);
    void printJson(const JobSetPlan *plan);

    CtlSession &m_session;
    const CtlArguments &m_args;
    QTextStream &m_out;
    QTextStream &m_err;
    QList<Problem> m_problems;
};
