/*
 * Parses a message into a DOM document and keeps only its root "Response" element, whose "Type" is
 * matched once against a fixed table. Each accessor reads attributes or child elements from that
 * element when asked, without caching, so a caller should check type() before asking for a part of
 * another answer type. Child elements are turned back into text with textOf.
 */
#include "net/ServerResponse.h"

#include <QDomDocument>
#include <QTextStream>

namespace {

QString textOf(const QDomElement &element, int indent)
{
    QString text;
    if (element.isNull())
        return text;
    QTextStream stream(&text);
    // The indent is the number of spaces per nesting level in the written text.
    element.save(stream, indent);
    return text;
}

ServerResponse::Type typeOf(const QString &name)
{
    using Type = ServerResponse::Type;
    // Names match exactly and case-sensitively; any other name gives Unknown.
    static const std::pair<const char *, Type> types[] = {
        {"Refresh", Type::Refresh},
        {"Log", Type::Log},
        {"Edit", Type::Edit},
        {"Occupied", Type::Occupied},
        {"AuthorizationRequired", Type::AuthorizationRequired},
        {"AuthorizationFailed", Type::AuthorizationFailed},
        {"RemoteAccessDisabled", Type::RemoteAccessDisabled},
        {"ProcessList", Type::ProcessList},
        {"Settings", Type::Settings},
    };
    for (const auto &[text, type] : types) {
        if (name == QLatin1String(text))
            return type;
    }
    return Type::Unknown;
}

} // namespace

ServerResponse::ServerResponse(const QDomElement &response)
    : m_response(response), m_type(typeOf(response.attribute(QStringLiteral("Type"))))
{
}

std::optional<ServerResponse> ServerResponse::read(const QString &message)
{
    QDomDocument document;
    // Malformed text fails here and yields no response.
    if (!document.setContent(message))
        return std::nullopt;
    const QDomElement response = document.documentElement();
    // A present "Type" with an unlisted value still gives a response, of type Unknown.
    if (response.tagName() != QLatin1String("Response") || !response.hasAttribute(QStringLiteral("Type")))
        return std::nullopt;
    return ServerResponse(response);
}

ServerResponse::Usage ServerResponse::usage() const
{
    auto valueOf = [this](const char *name) {
        // A missing element or attribute, or a value that is not a number, reads as 0.
        return m_response.firstChildElement(QLatin1String(name)).attribute(QStringLiteral("Value")).toInt();
    };
    return {valueOf("Cpu"), valueOf("Ram"), valueOf("Hdd"), valueOf("Net")};
}

QString ServerResponse::jobListText() const
{
    const QDomElement jobList = m_response.firstChildElement(QStringLiteral("JobList"));
    // Without a "JobList" element the literal empty list is returned, so callers always get a
    // list.
    return jobList.isNull() ? QStringLiteral("<JobList/>") : textOf(jobList, 0);
}

QString ServerResponse::info() const
{
    return m_response.attribute(QStringLiteral("Info"));
}

QStringList ServerResponse::processNames() const
{
    // For example "a,,b" yields "a" and "b".
    return m_response.attribute(QStringLiteral("List")).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

QString ServerResponse::editedJob() const
{
    return textOf(m_response.firstChildElement(QStringLiteral("Job")), 1);
}

int ServerResponse::editedTask() const
{
    // A missing or non-numeric "Task" attribute reads as 0.
    return m_response.attribute(QStringLiteral("Task")).toInt();
}

QString ServerResponse::settingsData() const
{
    return textOf(m_response.firstChildElement(QStringLiteral("Data")), 1);
}
