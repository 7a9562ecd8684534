#pragma once

#include <QUrl>

// Where the version check asks, and which addresses of its answer the client may open:
// https only, so that neither the question nor a download can be changed on the way.
class UpdateAddress
{
public:
    // The settings file's "Network/UpdateUrl" when it is set, else the address the
    // program was built with; empty when neither is set, and the check is then off.
    static QUrl endpoint();
    // An https address with a host. With allowLoopbackHttp (tests only) plain http to a
    // loopback address is accepted too.
    static bool isAcceptable(const QUrl &url, bool allowLoopbackHttp = false);
};
