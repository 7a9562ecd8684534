/*
 * Subscribes to logind's PrepareForSleep signal on the given connection and turns its false form
 * into resumed().
 */
#include "platform/LogindSleepWatch.h"

#include "platform/LogindPowerControl.h"

LogindSleepWatch::LogindSleepWatch(const QDBusConnection &connection, QObject *parent)
    : SleepWatch(parent), m_connection(connection)
{
    // A disconnected bus leaves m_watching false and subscribes to nothing.
    if (m_connection.isConnected())
        m_watching = m_connection.connect(LogindPowerControl::serviceName(), LogindPowerControl::objectPath(),
                                          LogindPowerControl::interfaceName(), QStringLiteral("PrepareForSleep"),
                                          this, SLOT(onPrepareForSleep(bool)));
}

void LogindSleepWatch::onPrepareForSleep(bool goingToSleep)
{
    // True, sent before sleeping, is ignored.
    if (!goingToSleep)
        emit resumed();
}
