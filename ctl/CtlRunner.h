#pragma once

#include "ctl/CtlSession.h"
#include "ctl/LocalSocketSearch.h"

#include <QString>
#include <QStringList>

#include <optional>

class QTextStream;

// The whole of vestrelctl behind main(): reads the command line, talks to the service
// and returns the exit code (ExitCode.h). Output goes to the given streams.
class CtlRunner
{
public:
    CtlRunner(QTextStream &out, QTextStream &err);

    // By default the terminal, without echo.
    void setPasswordPrompt(CtlSession::PasswordPrompt prompt) { m_prompt = std::move(prompt); }
    // Tests: who ClientInfo names.
    void setIdentity(const QString &user, const QString &host);
    // Tests: the local sockets to look for instead of LocalSocketSearch's.
    void setSocketCandidates(QList<LocalSocketSearch::Candidate> candidates) { m_candidates = std::move(candidates); }

    // Tests: the window of the usage figures of "status" (and so its wait).
    void setUsageWindowMs(int ms) { m_usageWindowMs = ms; }

    // arguments: without the program name.
    int run(const QStringList &arguments);

private:
    QTextStream &m_out;
    QTextStream &m_err;
    CtlSession::PasswordPrompt m_prompt;
    QString m_user;
    QString m_host;
    std::optional<QList<LocalSocketSearch::Candidate>> m_candidates;
    int m_usageWindowMs = ConnectionOptions::DefaultUsageWindowMs;
};
