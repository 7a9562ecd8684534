#pragma once

#include <QString>
#include <QTemporaryDir>

// A small tmpfs of the test's own, to run out of space on purpose. Needs root (CI runs as
// root); isMounted() is false where mounting is impossible, and the test skips. Its root is
// the test's alone (0700), as a service's data folder must be.
class SmallDisk
{
public:
    explicit SmallDisk(int kilobytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool isMounted() const { return m_mounted; }
    QString path() const { return m_path; }

    // Fills the disk up to all but leaveBytes (roughly: the file system keeps blocks).
    void fill(qint64 leaveBytes = 0);
    // Gives back what fill() took.
    void free();
    bool remountReadOnly();

private:
    QTemporaryDir m_dir;
    QString m_path;
    bool m_mounted = false;
};
