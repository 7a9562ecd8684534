#pragma once

#include <QString>

// Keeps a second service off the same data folder: an exclusive lock on a file in it,
// held for as long as this object lives. The lock is released by the kernel when the
// process dies, so a crash never leaves a stale lock behind.
class InstanceLock
{
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // False when another process holds the lock or the file cannot be opened.
    bool acquire(const QString &path);
    bool isHeld() const { return m_fd >= 0; }
    // After a failed acquire: whether another process holds the lock (rather than the file
    // being impossible to open or lock at all).
    bool isHeldElsewhere() const { return m_heldElsewhere; }
    QString errorString() const { return m_error; }

private:
    int m_fd = -1;
    QString m_error;
    bool m_heldElsewhere = false;
};
