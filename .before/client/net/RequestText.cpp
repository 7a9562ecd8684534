/*
 * Each request is one "Request" element with single-quoted attributes, built from a fixed
 * template.
 */
#include "net/RequestText.h"

#include "common/XmlEscape.h"

#include <QCryptographicHash>

QString RequestText::refresh(int rateMs)
{
    return QStringLiteral("<Request Type='Refresh' Rate='%1'/>").arg(rateMs);
}

QString RequestText::refreshProcessList()
{
    return QStringLiteral("<Request Type='RefreshProcList'/>");
}

QString RequestText::clientInfo(const QString &user, const QString &host)
{
    return QStringLiteral("<Request Type='ClientInfo' User='%1' Host='%2'/>")
        .arg(XmlEscape::escape(user), XmlEscape::escape(host));
}

QString RequestText::authorization(const QString &password)
{
    return QStringLiteral("<Request Type='Authorization' Hash='%1'/>").arg(passwordDigest(password));
}

QString RequestText::jobAction(JobAction action, const JobAddress &address)
{
    // Stays empty only for a value outside the listed actions, which gives Type=''.
    const char *type = "";
    switch (action) {
    case JobAction::Start:
        type = "Start";
        break;
    case JobAction::Stop:
        type = "Stop";
        break;
    case JobAction::Edit:
        type = "Edit";
        break;
    case JobAction::Remove:
        type = "Remove";
        break;
    case JobAction::ToggleStatus:
        type = "ToggleStatus";
        break;
    }
    // Top and Sub go in as signed numbers, so -1 addresses the whole job.
    return QStringLiteral("<Request Type='%1' Top='%2' Sub='%3'/>")
        .arg(QLatin1String(type))
        .arg(address.top)
        .arg(address.sub);
}

QString RequestText::passwordDigest(const QString &password)
{
    // SHA-1 yields 20 bytes, and toHex writes them as 40 lower-case hex digits.
    return QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha1).toHex());
}
