/*
 * Mounts a size-limited tmpfs in a temporary folder when run as root, and lets a test fill it with
 * a filler file, give the space back or remount it read-only. On destruction it is lazily
 * unmounted if the mount succeeded.
 */
#include "SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <unistd.h>

// m_dir is declared before m_path, so the temporary folder exists when its path is taken.
SmallDisk::SmallDisk(int kilobytes) : m_path(m_dir.filePath(QStringLiteral("disk")))
{
    // When not root, or when the mount point cannot be made, m_mounted stays false and nothing is
    // mounted.
    if (::geteuid() != 0 || !QDir().mkpath(m_path))
        return;
    m_mounted = QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                                            QStringLiteral("-o"),
                                                            QStringLiteral("size=%1k,mode=0700").arg(kilobytes),
                                                            QStringLiteral("tmpfs"), m_path}) == 0;
}

SmallDisk::~SmallDisk()
{
    // -l detaches the mount even while files on it are still open.
    if (m_mounted)
        QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_path});
}

void SmallDisk::fill(qint64 leaveBytes)
{
    const QString name = m_path + QStringLiteral("/.filler");
    QFile filler(name);
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QByteArray block(4096, 'x');
    // Flushing after each 4096-byte block makes the disk-full error appear on that block instead
    // of sitting in a buffer.
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    filler.close();
    if (leaveBytes > 0)
        QFile::resize(name, qMax<qint64>(0, QFileInfo(name).size() - leaveBytes));
}

void SmallDisk::free()
{
    QFile::remove(m_path + QStringLiteral("/.filler"));
}

bool SmallDisk::remountReadOnly()
{
    return QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,ro"), m_path}) == 0;
}
