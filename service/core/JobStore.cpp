#include "core/JobStore.h"

#include "base/AtomicFile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QStringList kXmlFilter{QStringLiteral("*.xml")};
constexpr qint64 kMaxJobFileSize = 64 * 1024 * 1024;

QByteArray withBom(const QString &text)
{
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

bool exists(const QString &path)
{
    struct stat info {};
    return ::lstat(encoded(path).constData(), &info) == 0;
}

// The folder is the service's own: nothing else may have put a file of that name there first.
constexpr int NewFile = O_CREAT | O_EXCL;

// Files are never changed in place (every write makes a new file), so a file that already
// holds the right text can simply appear in the next set too.
bool linkOrCopy(const QString &from, const QString &to)
{
    if (::link(encoded(from).constData(), encoded(to).constData()) == 0)
        return true;
    QFile source(from);
    return source.open(QIODevice::ReadOnly) && AtomicFile::writeDurably(to, NewFile, source.readAll());
}

bool isNumberName(const QString &name, qulonglong &number)
{
    const QStringView base = QStringView(name).chopped(4); // ".xml"
    if (base.isEmpty() || base.size() > 18)
        return false;
    for (const QChar c : base) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    number = base.toULongLong();
    return true;
}

} // namespace

JobStore::JobStore(QString jobsFolder) : m_jobsFolder(std::move(jobsFolder)) {}

QString JobStore::fileNameFor(int position)
{
    return QStringLiteral("%1.xml").arg(position, 4, 10, QLatin1Char('0'));
}

bool JobStore::loadsBefore(const QString &a, const QString &b)
{
    qulonglong numberA = 0;
    qulonglong numberB = 0;
    const bool isNumberA = isNumberName(a, numberA);
    const bool isNumberB = isNumberName(b, numberB);
    if (isNumberA != isNumberB)
        return isNumberA;
    if (isNumberA && numberA != numberB)
        return numberA < numberB;
    const int order = a.compare(b, Qt::CaseInsensitive);
    return order != 0 ? order < 0 : a < b;
}

void JobStore::recover() const
{
    if (!exists(m_jobsFolder)) {
        // Only the fallback of exchange() leaves a moment without a jobs folder: the new set
        // was complete by then, and the previous one is the retired folder.
        if (exists(stagingFolder()))
            ::rename(encoded(stagingFolder()).constData(), encoded(m_jobsFolder).constData());
        else if (exists(retiredFolder()))
            ::rename(encoded(retiredFolder()).constData(), encoded(m_jobsFolder).constData());
    }
    if (exists(stagingFolder())) {
        // Either an unfinished set or, after the exchange, the previous one. What a save carried
        // over and did not get to hand on belongs in the jobs folder again.
        const QDir staging(stagingFolder());
        for (const QString &name : staging.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            if (name.endsWith(QLatin1String(".xml")))
                continue;
            const QString target = m_jobsFolder + QLatin1Char('/') + name;
            if (!exists(target))
                ::rename(encoded(staging.filePath(name)).constData(), encoded(target).constData());
        }
        QDir(stagingFolder()).removeRecursively();
    }
    if (exists(retiredFolder()))
        QDir(retiredFolder()).removeRecursively();
}

QList<JobStore::Entry> JobStore::load()
{
    recover();
    QList<Entry> entries;
    const QDir dir(m_jobsFolder);
    QStringList names = dir.entryList(kXmlFilter, QDir::Files);
    std::sort(names.begin(), names.end(), &JobStore::loadsBefore);
    for (const QString &name : std::as_const(names)) {
        Entry entry;
        entry.fileName = name;
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxJobFileSize) {
            entry.text = QString::fromUtf8(file.readAll()); // drops a byte-order mark
            entry.readable = true;
        } else {
            qWarning().noquote() << "could not open file: " + name;
        }
        entries.append(entry);
    }
    return entries;
}

void JobStore::keepRejected(const QString &fileName) const
{
    if (!QDir().mkpath(rejectedFolder()))
        return;
    QString target = rejectedFolder() + QLatin1Char('/') + fileName;
    if (QFile::exists(target))
        target += QLatin1Char('.') + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    QFile::copy(m_jobsFolder + QLatin1Char('/') + fileName, target);
}

bool JobStore::buildStaging(const QStringList &documents, QList<QByteArray> &digests)
{
    const QString staging = stagingFolder();
    const QDir jobs(m_jobsFolder);
    if (exists(staging) && !QDir(staging).removeRecursively())
        return false;
    if (!step() || !QDir().mkpath(staging))
        return false;

    digests.resize(documents.size());
    for (int i = 0; i < documents.size(); ++i) {
        const QString name = fileNameFor(i);
        const QString target = staging + QLatin1Char('/') + name;
        const QByteArray content = withBom(documents.at(i));
        digests[i] = QCryptographicHash::hash(content, QCryptographicHash::Sha256);
        if (!step())
            return false;
        const bool unchanged = i < m_written.size() && m_written.at(i) == digests.at(i) && jobs.exists(name);
        if (unchanged ? !linkOrCopy(jobs.filePath(name), target) : !AtomicFile::writeDurably(target, NewFile, content)) {
            qWarning().noquote() << "could not write file: " + name;
            return false;
        }
    }

    if (!m_backupRotated) {
        // The first save of a run keeps the set this run began with.
        const QString backup = staging + QLatin1String("/backup");
        if (!step() || !QDir().mkpath(backup))
            return false;
        // Copies, not links: the backup must stay as it is whatever later happens to a file.
        for (const QString &name : jobs.entryList(kXmlFilter, QDir::Files)) {
            QFile source(jobs.filePath(name));
            if (!step() || !source.open(QIODevice::ReadOnly) ||
                !AtomicFile::writeDurably(backup + QLatin1Char('/') + name, NewFile, source.readAll()))
                return false;
        }
        if (!step() || !AtomicFile::syncFolder(backup))
            return false;
    }
    return step() && AtomicFile::syncFolder(staging);
}

bool JobStore::carryOver(const QString &from, const QString &to)
{
    const QDir source(from);
    for (const QString &name : source.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (name.endsWith(QLatin1String(".xml")) && QFileInfo(source.filePath(name)).isFile())
            continue;
        const QString target = to + QLatin1Char('/') + name;
        // The new set brings its own backup on the first save of a run.
        if (exists(target))
            continue;
        if (!step() || ::rename(encoded(source.filePath(name)).constData(), encoded(target).constData()) != 0)
            return false;
    }
    return true;
}

bool JobStore::exchange()
{
    const QByteArray jobs = encoded(m_jobsFolder);
    const QByteArray staging = encoded(stagingFolder());
    if (!step())
        return false;
    if (::renameat2(AT_FDCWD, staging.constData(), AT_FDCWD, jobs.constData(), RENAME_EXCHANGE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    // A file system that cannot exchange: two renames, which recover() can complete.
    const QByteArray retired = encoded(retiredFolder());
    if (exists(retiredFolder()) && !QDir(retiredFolder()).removeRecursively())
        return false;
    if (!step() || ::rename(jobs.constData(), retired.constData()) != 0)
        return false;
    if (!step() || ::rename(staging.constData(), jobs.constData()) != 0)
        return false;
    return true;
}

bool JobStore::save(const QStringList &documents)
{
    const QString parent = QFileInfo(m_jobsFolder).absolutePath();
    // With a jobs folder always there, a folder beside it is never mistaken for the set.
    if (!exists(m_jobsFolder) && (!QDir().mkpath(m_jobsFolder) || !AtomicFile::syncFolder(parent)))
        return false;

    QList<QByteArray> digests;
    m_stopped = false;
    if (!buildStaging(documents, digests) || !carryOver(m_jobsFolder, stagingFolder()) || !exchange()) {
        // Whatever was carried over goes back; the previous set stays as it was.
        if (!m_stopped)
            recover();
        return false;
    }
    AtomicFile::syncFolder(parent);
    m_written = std::move(digests);
    m_backupRotated = true;
    // The previous set, now beside the jobs folder.
    if (!step())
        return true;
    QDir(stagingFolder()).removeRecursively();
    QDir(retiredFolder()).removeRecursively();
    return true;
}
