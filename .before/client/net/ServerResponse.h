#pragma once

#include <QDomElement>
#include <QString>
#include <QStringList>

#include <optional>

// One answer of the service, read from its text: its type and what the client takes
// from it.
class ServerResponse
{
public:
    enum class Type {
        Refresh,
        Log,
        Edit,
        Occupied,
        AuthorizationRequired,
        AuthorizationFailed,
        RemoteAccessDisabled,
        ProcessList,
        Settings,
        Unknown
    };

    // The four usage figures of a "Refresh" answer, in per cent; -1 for a probe the
    // service does not have.
    struct Usage
    {
        int cpu = 0;
        int ram = 0;
        int hdd = 0;
        int net = 0;
    };

    // Nothing when the text is not a well-formed "Response" element with a "Type".
    static std::optional<ServerResponse> read(const QString &message);

    Type type() const { return m_type; }

    // "Refresh"
    Usage usage() const;
    // The "JobList" element as text; an empty list when the answer carries none.
    QString jobListText() const;
    // "Log": time, TAB, text. "Occupied": who holds the service.
    QString info() const;
    // "ProcessList": the names in the order sent, empty ones skipped.
    QStringList processNames() const;
    // "Edit": the job document, and the task to open (-1 for none).
    QString editedJob() const;
    int editedTask() const;
    // "Settings": the service's "Data" element as text.
    QString settingsData() const;

private:
    explicit ServerResponse(const QDomElement &response);

    QDomElement m_response;
    Type m_type = Type::Unknown;
};
