#pragma once

// The service's TCP port: where it listens unless told otherwise, and the ports it may be
// told to use (below 1025 only root may listen, and that port would be lost at the next
// start under another user).
class TcpPort
{
public:
    static constexpr int Default = 54210;
    static constexpr int LowestSettable = 1025;
    static constexpr int Highest = 65535;

    static constexpr bool isSettable(long long port) { return port >= LowestSettable && port <= Highest; }
};
