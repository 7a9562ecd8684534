#pragma once

#include <QDate>
#include <QString>

// An "Occupied" answer: who holds the one client slot. Info is what every client reads;
// the other fields came later and are empty from services that do not send them.
struct OccupiedResponse
{
    // What the connected client said of itself ("user@host"), else its address.
    QString info;
    // The program it says it is ("vestrelctl"): its own claim.
    QString program;
    // Who it is as far as the service can tell: "alice@pc (local)" from the local
    // socket's peer credentials, "192.0.2.7 over TCP" from the address.
    QString peer;
    // When it was let in: the service's local time, ISO 8601 without zone.
    QString since;

    // "VestrelPro from alice@pc (local) has been connected since 14:02", with the date
    // too when since is not today; what is missing is left out. From a service that says
    // only Info, that alone ("anna@box").
    QString description(const QDate &today) const;
};
