#pragma once

// What vestrelctl tells the shell. Scripts rely on these numbers: never renumber.
enum ExitCode : int {
    ExitOk = 0,
    // The service did not answer in time, closed the connection, spoke nonsense, or the
    // request did not have the effect that was asked for.
    ExitFailed = 1,
    ExitUsage = 2,
    // Nothing listens at the local socket or the TCP address.
    ExitNoService = 3,
    // Another client is connected; the service serves one at a time.
    ExitOccupied = 4,
    ExitRemoteAccessDisabled = 5,
    // Wrong password, no password to give, or the local socket refused this user.
    ExitAuthorization = 6,
    // No job at that position or of that name, or the job has no such task.
    ExitNotFound = 7,
    // The job document file cannot be read or holds no job document.
    ExitBadFile = 8,
    // Wrong passwords from this address (or its network) came too fast: the service does
    // not check one now.
    ExitTooManyAttempts = 9,
    // The service is older than this vestrelctl and cannot do what was asked.
    ExitNotSupported = 10,
};
