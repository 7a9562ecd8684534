/*
 * Finds this process's cgroup v2 folder through /proc/self/cgroup and the cgroup2 line of
 * /proc/self/mountinfo, checks that the folder is delegated, moves the service into a "service"
 * leaf, and then makes one numbered folder per use beside that leaf. Each CgroupUse receives its
 * folder's open cgroup.procs and hands the folder back through keepUntilEmpty() when it cannot
 * remove it. m_lingering holds those folders and the leftovers of an earlier run, and the
 * constructor, beginUse() and the destructor retry rmdir on them.
 */
#include "platform/CgroupUseTracker.h"

#include "platform/CgroupUse.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// How many taken names beginUse() steps over before it gives up on a group of its own.
constexpr int NameAttempts = 64;

// Returns the mount point of the first cgroup2 line, or an empty string when the file cannot be
// read or has no such line.
QString cgroupMountPoint()
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // "id parent major:minor root mountpoint options [optional...] - fstype source superoptions"
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        // The mount point is field 4 and the field after the lone "-" is the filesystem type;
        // lines too short for both are skipped.
        if (dash < 5 || dash + 1 >= fields.size() || fields.at(dash + 1) != "cgroup2")
            continue;
        // Blanks and the like in the mount point are written as octal escapes.
        QByteArray point = fields.at(4);
        // Each backslash with three octal digits becomes one byte, e.g. "\040" becomes a blank,
        // and the search then resumes past that byte.
        for (qsizetype i = point.indexOf('\\'); i >= 0 && i + 3 < point.size(); i = point.indexOf('\\', i + 1))
            point.replace(i, 4, QByteArray(1, char(point.mid(i + 1, 3).toInt(nullptr, 8))));
        return QFile::decodeName(point);
    }
    return {};
}

bool isDelegated(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    for (const char *name : {"trusted.delegate", "user.delegate"}) {
        char value[8] = {};
        // One byte less than the buffer is asked for, so only a value that is exactly "1" counts;
        // trusted.delegate is tried before user.delegate.
        const ssize_t got = ::getxattr(path.constData(), name, value, sizeof value - 1);
        if (got == 1 && value[0] == '1')
            return true;
    }
    return false;
}

bool writeText(const QString &path, const char *text, QString *why)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    bool written = false;
    if (fd >= 0) {
        written = ::write(fd, text, std::strlen(text)) == ssize_t(std::strlen(text));
        // close may change errno, so the error from the failed open or write is put back for the
        // message.
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    if (!written && why)
        *why = QStringLiteral("cannot write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    return written;
}

} // namespace

CgroupUseTracker::CgroupUseTracker(const QString &base) : m_base(base)
{
    // Groups of an earlier run of the service, ended with it.
    for (const QString &name : QDir(m_base).entryList({QStringLiteral("use-*")}, QDir::Dirs | QDir::NoDotAndDotDot))
        m_lingering << m_base + QLatin1Char('/') + name;
    // Only empty groups go now; the others stay listed until their processes end.
    removeEmptyGroups();
}

CgroupUseTracker::~CgroupUseTracker()
{
    removeEmptyGroups();
}

std::unique_ptr<UseProcesses> CgroupUseTracker::beginUse()
{
    removeEmptyGroups();
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        // The counter advances on every attempt, so this tracker never tries a name it has found
        // taken again.
        const QString folder = m_base + QStringLiteral("/use-%1").arg(m_nextUse++);
        const QByteArray encoded = QFile::encodeName(folder);
        if (::mkdir(encoded.constData(), 0755) != 0) {
            // A name that already exists is stepped over, and any other mkdir error ends the
            // attempt at once.
            if (errno == EEXIST)
                continue;
            // With nullptr, Platform::beginUse falls back to a process-group use.
            return nullptr;
        }
        // The child writes through this descriptor after the fork, and O_CLOEXEC closes it at
        // exec, so the started program never holds it.
        const int procs = ::open((encoded + "/cgroup.procs").constData(), O_WRONLY | O_CLOEXEC);
        if (procs < 0) {
            ::rmdir(encoded.constData());
            return nullptr;
        }
        return std::make_unique<CgroupUse>(*this, folder, procs);
    }
    return nullptr;
}

void CgroupUseTracker::keepUntilEmpty(const QString &folder)
{
    m_lingering << folder;
}

void CgroupUseTracker::removeEmptyGroups()
{
    // rmdir fails while the group still holds a process: it is tried again later.
    m_lingering.removeIf(
        [](const QString &folder) { return ::rmdir(QFile::encodeName(folder).constData()) == 0 || errno == ENOENT; });
}

QString CgroupUseTracker::ownCgroupFolder()
{
    QFile file(QStringLiteral("/proc/self/cgroup"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : file.readAll().split('\n')) {
        // Only the cgroup v2 entry has hierarchy 0 and no controllers; e.g. "0::/a/b" gives the
        // mount point followed by "/a/b".
        if (!line.startsWith("0::/"))
            continue;
        const QString mount = cgroupMountPoint();
        if (mount.isEmpty())
            return {};
        QString relative = QFile::decodeName(line.mid(3));
        // The root path "/" maps to the mount point itself, with no trailing slash.
        if (relative == QLatin1String("/"))
            relative.clear();
        return mount + relative;
    }
    return {};
}

std::unique_ptr<CgroupUseTracker> CgroupUseTracker::forThisService(QString *why)
{
    const QString own = ownCgroupFolder();
    if (own.isEmpty()) {
        if (why)
            *why = QStringLiteral("no cgroup v2");
        return nullptr;
    }
    // The top of the tree (or of a container's view of it) is never a service's own.
    if (own == cgroupMountPoint()) {
        if (why)
            *why = QStringLiteral("the service runs in the root cgroup");
        return nullptr;
    }
    if (!isDelegated(own)) {
        if (why)
            *why = QStringLiteral("cgroup %1 is not delegated to the service").arg(own);
        return nullptr;
    }
    const QString leaf = own + QStringLiteral("/service");
    // EEXIST is accepted, so a leaf left by an earlier run is reused.
    if (::mkdir(QFile::encodeName(leaf).constData(), 0755) != 0 && errno != EEXIST) {
        if (why)
            *why = QStringLiteral("cannot make %1: %2").arg(leaf, QString::fromLocal8Bit(std::strerror(errno)));
        return nullptr;
    }
    // Writing "0" moves the calling process into the leaf; a failed write returns nullptr with why
    // set by writeText.
    if (!writeText(leaf + QStringLiteral("/cgroup.procs"), "0", why))
        return nullptr;
    return std::make_unique<CgroupUseTracker>(own);
}
