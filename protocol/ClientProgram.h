#pragma once

#include <QLatin1String>

// The names the clients give themselves in ClientInfo's Program attribute. A client that
// sends none is an older one. What a client calls itself is its own claim: the service
// lets it decide how much a connection is worth saying in the log, never who may do what.
class ClientProgram
{
public:
    static constexpr QLatin1String CommandLine{"vestrelctl"};
    static constexpr QLatin1String Desktop{"VestrelPro"};
};
