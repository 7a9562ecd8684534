/*
 * Builds the refusal messages as a translated heading line, a newline and an explanation of what
 * the user can change. remoteAccessDisabled picks its explanation by comparing the reason with the
 * MessageType constants.
 */
#include "mainwindow/RefusalText.h"

#include "protocol/MessageType.h"

QString RefusalText::remoteAccessDisabled(const QString &reason)
{
    QString why;
    // An empty or unrecognised reason gets the text that names both settings, since the answer did
    // not say which one failed.
    if (reason == MessageType::RemoteAccessOff)
        why = tr("Remote access is switched off in the server's settings. Switch it on in Server Settings, "
                 "connected over the local socket on the server's computer, or there with "
                 "'vestrelctl settings --remote on'.");
    else if (reason == MessageType::NoPassword)
        why = tr("The server has no password, and without one it admits no client over TCP/IP, this computer's "
                 "included. Set one in Server Settings, connected over the local socket on the server's computer, "
                 "or there with 'vestrelctl settings --password-file FILE'.");
    else
        why = tr("Either remote access is switched off in the server's settings, or no password is set: the server "
                 "admits clients from other computers only with both. Connect over the local socket on the "
                 "server's computer to change them.");
    return tr("Remote Access is disabled.") + QLatin1Char('\n') + why;
}

QString RefusalText::localAccessRefused()
{
    return tr("The service's local socket refused the connection.") + QLatin1Char('\n') +
           tr("It admits root, members of the sudo or wheel group and the user the service runs as.");
}
