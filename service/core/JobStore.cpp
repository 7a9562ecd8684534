#include "core/JobStore.h"

#include "base/AtomicFile.h"
#include "base/SafeFile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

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

bool moveEntry(const QString &from, const QString &to)
{
    return ::rename(encoded(from).constData(), encoded(to).constData()) == 0;
}

bool isFolder(const QString &path)
{
    struct stat info {};
    return ::lstat(encoded(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Every entry of the folder named *.xml that is no folder itself: regular files, and the
// links and FIFOs that loading refuses.
QStringList xmlEntries(const QString &folder)
{
    QStringList names;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(kXmlFilter, QDir::AllEntries | QDir::System | QDir::Hidden)) {
        if (!isFolder(dir.filePath(name)))
            names.append(name);
    }
    return names;
}

// A save in place: the changed files wait under these names, and the commit file says which
// set they complete.
const QLatin1String kNextSuffix(".next");
const QLatin1String kCommitName(".commit");
const QLatin1String kBackupName("backup");
const QLatin1String kNextBackupName("backup.next");

// The folder is the service's own: nothing else may have put a file of that name there first.
constexpr int NewFile = O_CREAT | O_EXCL;

// Files are never changed in place (every write makes a new file), so a file that already
// holds the right text can simply appear in the next set too.
bool linkOrCopy(const QString &from, const QString &to)
{
    if (!SafeFile::isRegular(from))
        return false;
    if (::link(encoded(from).constData(), encoded(to).constData()) == 0)
        return true;
    const SafeFile::Content source = SafeFile::read(from);
    return source.ok() && AtomicFile::writeDurably(to, NewFile, source.bytes);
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

QString JobStore::realFolder() const
{
    // Followed by hand rather than canonicalised: the folder it points to may be missing
    // for a moment (between the two renames of exchange()).
    QString path = QDir::cleanPath(QDir(m_jobsFolder).absolutePath());
    for (int hops = 0; hops < 16; ++hops) {
        char target[4096];
        const ssize_t size = ::readlink(encoded(path).constData(), target, sizeof target - 1);
        if (size <= 0)
            break;
        const QString link = QFile::decodeName(QByteArray(target, size));
        path = QDir::cleanPath(QDir(QFileInfo(path).absolutePath()).absoluteFilePath(link));
    }
    return path;
}

void JobStore::recover()
{
    const QString folder = realFolder();
    if (!exists(folder)) {
        // Only the fallback of exchange() leaves a moment without a jobs folder: the new set
        // was complete by then, and the previous one is the retired folder.
        if (exists(stagingFolder()))
            ::rename(encoded(stagingFolder()).constData(), encoded(folder).constData());
        else if (exists(retiredFolder()))
            ::rename(encoded(retiredFolder()).constData(), encoded(folder).constData());
    }
    if (isFolder(stagingFolder())) {
        // Either an unfinished set or, after the exchange, the previous one. What a save carried
        // over and did not get to hand on belongs in the jobs folder again.
        const QDir staging(stagingFolder());
        for (const QString &name : staging.entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                     QDir::NoDotAndDotDot)) {
            if (name.endsWith(QLatin1String(".xml")))
                continue;
            const QString target = folder + QLatin1Char('/') + name;
            if (!exists(target))
                ::rename(encoded(staging.filePath(name)).constData(), encoded(target).constData());
        }
    }
    SafeFile::removeTree(stagingFolder());
    SafeFile::removeTree(retiredFolder());
    if (isFolder(folder))
        finishInPlace(folder);
}

QList<JobStore::Entry> JobStore::load()
{
    recover();
    QList<Entry> entries;
    const QDir dir(m_jobsFolder);
    QStringList names = xmlEntries(m_jobsFolder);
    std::sort(names.begin(), names.end(), &JobStore::loadsBefore);
    for (const QString &name : std::as_const(names)) {
        Entry entry;
        entry.fileName = name;
        const SafeFile::Content file = SafeFile::read(dir.filePath(name), kMaxJobFileSize);
        if (file.ok()) {
            entry.text = QString::fromUtf8(file.bytes); // drops a byte-order mark
            entry.readable = true;
        } else {
            qWarning().noquote() << "could not open file: " + name + " (" + SafeFile::describe(file.status) + ')';
        }
        entries.append(entry);
    }
    return entries;
}

void JobStore::keepRejected(const QString &fileName) const
{
    if (!SafeFile::makeFolder(rejectedFolder()))
        return;
    QString target = rejectedFolder() + QLatin1Char('/') + fileName;
    if (exists(target))
        target += QLatin1Char('.') + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    const QString source = m_jobsFolder + QLatin1Char('/') + fileName;
    if (!SafeFile::isRegular(source)) {
        moveEntry(source, target);
        return;
    }
    const SafeFile::Content content = SafeFile::read(source);
    if (content.ok())
        AtomicFile::writeDurably(target, NewFile, content.bytes);
}

bool JobStore::buildStaging(const QStringList &documents, QList<QByteArray> &digests)
{
    const QString staging = stagingFolder();
    const QDir jobs(m_jobsFolder);
    if (!SafeFile::removeTree(staging))
        return false;
    if (!step() || !SafeFile::makeFolder(staging))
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
        if (unchanged ? !linkOrCopy(jobs.filePath(name), target)
                      : !AtomicFile::writeDurably(target, NewFile, content)) {
            qWarning().noquote() << "could not write file: " + name;
            return false;
        }
    }

    // The first save of a run keeps the set this run began with.
    if (!m_backupRotated && !backUpInto(staging + QLatin1Char('/') + kBackupName))
        return false;
    return step() && AtomicFile::syncFolder(staging);
}

bool JobStore::backUpInto(const QString &backup)
{
    if (!step() || !SafeFile::removeTree(backup) || !SafeFile::makeFolder(backup))
        return false;
    // Copies, not links: the backup must stay as it is whatever later happens to a file.
    const QDir jobs(m_jobsFolder);
    for (const QString &name : jobs.entryList(kXmlFilter, QDir::Files | QDir::Hidden)) {
        if (!SafeFile::isRegular(jobs.filePath(name)))
            continue;
        const SafeFile::Content source = SafeFile::read(jobs.filePath(name));
        if (!step() || !source.ok() ||
            !AtomicFile::writeDurably(backup + QLatin1Char('/') + name, NewFile, source.bytes))
            return false;
    }
    return step() && AtomicFile::syncFolder(backup);
}

bool JobStore::carryOver(const QString &from, const QString &to)
{
    const QDir source(from);
    for (const QString &name :
         source.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (name.endsWith(QLatin1String(".xml")) && SafeFile::isRegular(source.filePath(name)))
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

bool JobStore::exchange(bool &exchangeRefused)
{
    exchangeRefused = false;
    const QString folder = realFolder();
    const QByteArray jobs = encoded(folder);
    const QByteArray staging = encoded(stagingFolder());
    if (!step())
        return false;
    if (::renameat2(AT_FDCWD, staging.constData(), AT_FDCWD, jobs.constData(), RENAME_EXCHANGE) == 0)
        return true;
    // A mount point (EBUSY, or EXDEV for the folder beside it) is never renamed.
    if (errno == EBUSY || errno == EXDEV) {
        exchangeRefused = true;
        return false;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    // A file system that cannot exchange: two renames, which recover() can complete.
    const QByteArray retired = encoded(retiredFolder());
    if (!SafeFile::removeTree(retiredFolder()))
        return false;
    if (!step() || ::rename(jobs.constData(), retired.constData()) != 0) {
        exchangeRefused = errno == EBUSY || errno == EXDEV;
        return false;
    }
    if (!step() || ::rename(staging.constData(), jobs.constData()) != 0)
        return false;
    return true;
}

bool JobStore::save(const QStringList &documents)
{
    const QString folder = realFolder();
    const QString parent = QFileInfo(folder).absolutePath();
    // With a jobs folder always there, a folder beside it is never mistaken for the set.
    if (!exists(folder) && (!SafeFile::makeFolder(folder) || !AtomicFile::syncFolder(parent)))
        return false;

    QList<QByteArray> digests;
    m_stopped = false;
    bool saved = false;
    if (!m_inPlace) {
        // Without room beside the folder (a parent the service may not write) the set is
        // saved in place as well, and so it is where nothing can be moved out of the folder.
        const bool staged = buildStaging(documents, digests);
        bool refused = !staged && !m_stopped && !exists(stagingFolder());
        if (staged && !carryOver(folder, stagingFolder()))
            refused = !m_stopped && (errno == EXDEV || errno == EBUSY);
        else if (staged)
            saved = exchange(refused);
        if (!saved) {
            // Whatever was carried over goes back; the previous set stays as it was.
            if (m_stopped)
                return false;
            recover();
            if (!refused)
                return false;
            m_inPlace = true;
        }
    }
    if (m_inPlace) {
        digests.clear();
        if (!saveInPlace(documents, digests)) {
            // A commit completed later may have changed files this run thinks it knows.
            m_written.clear();
            return false;
        }
    } else {
        AtomicFile::syncFolder(parent);
    }
    m_written = std::move(digests);
    m_backupRotated = true;
    if (m_inPlace)
        return true;
    // The previous set, now beside the jobs folder.
    if (!step())
        return true;
    SafeFile::removeTree(stagingFolder());
    SafeFile::removeTree(retiredFolder());
    return true;
}

namespace {

// The commit file's text: how many numbered files the set has, and whether the backup
// folder is replaced as well.
QByteArray commitText(qsizetype count, bool withBackup)
{
    return "jobs " + QByteArray::number(count) + (withBackup ? " backup\n" : "\n");
}

bool parseCommit(const QByteArray &text, qsizetype &count, bool &withBackup)
{
    const QList<QByteArray> words = text.trimmed().split(' ');
    if (words.size() < 2 || words.size() > 3 || words.at(0) != "jobs")
        return false;
    bool ok = false;
    count = words.at(1).toLongLong(&ok);
    withBackup = words.size() == 3 && words.at(2) == "backup";
    return ok && count >= 0 && count <= 9999999 && (words.size() == 2 || withBackup);
}

} // namespace

bool JobStore::saveInPlace(const QStringList &documents, QList<QByteArray> &digests)
{
    const QString folder = realFolder();
    const QDir dir(folder);
    // A save that a full disk stopped half-way is undone, one whose commit file exists done.
    if (!finishInPlace(folder))
        return false;

    digests.resize(documents.size());
    bool written = true;
    for (int i = 0; written && i < documents.size(); ++i) {
        const QString name = fileNameFor(i);
        const QByteArray content = withBom(documents.at(i));
        digests[i] = QCryptographicHash::hash(content, QCryptographicHash::Sha256);
        if (!step())
            return false;
        if (i < m_written.size() && m_written.at(i) == digests.at(i) && SafeFile::isRegular(dir.filePath(name)))
            continue;
        written = AtomicFile::writeDurably(dir.filePath(name + kNextSuffix), NewFile, content);
        if (!written)
            qWarning().noquote() << "could not write file: " + name;
    }
    const bool withBackup = !m_backupRotated;
    written = written && (!withBackup || backUpInto(dir.filePath(kNextBackupName)));
    if (m_stopped)
        return false;
    written = written && step() && AtomicFile::syncFolder(folder);
    if (m_stopped)
        return false;
    // From here on the new set counts: a crash is completed by the next load.
    written =
        written && step() && AtomicFile::write(dir.filePath(kCommitName), commitText(documents.size(), withBackup));
    if (m_stopped)
        return false;
    if (!written) {
        undoInPlace(folder);
        return false;
    }
    return finishInPlace(folder);
}

bool JobStore::finishInPlace(const QString &folder)
{
    const QDir dir(folder);
    const QString commit = dir.filePath(kCommitName);
    const SafeFile::Content text = SafeFile::read(commit, 256);
    qsizetype count = 0;
    bool withBackup = false;
    if (!text.ok() || !parseCommit(text.bytes, count, withBackup)) {
        if (text.status != SafeFile::Status::Missing)
            QFile::remove(commit);
        undoInPlace(folder);
        return true;
    }
    bool done = true;
    for (qsizetype i = 0; i < count; ++i) {
        const QString name = fileNameFor(int(i));
        if (!exists(dir.filePath(name + kNextSuffix)))
            continue;
        if (!step())
            return false;
        done = moveEntry(dir.filePath(name + kNextSuffix), dir.filePath(name)) && done;
    }
    for (const QString &name : xmlEntries(folder)) {
        qulonglong number = 0;
        if (isNumberName(name, number) && number < qulonglong(count) && name == fileNameFor(int(number)))
            continue;
        if (!step())
            return false;
        done = ::unlink(encoded(dir.filePath(name)).constData()) == 0 && done;
    }
    if (withBackup && exists(dir.filePath(kNextBackupName))) {
        if (!step() || !SafeFile::removeTree(dir.filePath(kBackupName)) || !step())
            return false;
        done = moveEntry(dir.filePath(kNextBackupName), dir.filePath(kBackupName)) && done;
    }
    if (!done || !step() || !AtomicFile::syncFolder(folder) || !step())
        return false;
    return ::unlink(encoded(commit).constData()) == 0 && AtomicFile::syncFolder(folder);
}

void JobStore::undoInPlace(const QString &folder)
{
    const QDir dir(folder);
    for (const QString &name :
         dir.entryList({QStringLiteral("*.xml") + kNextSuffix}, QDir::AllEntries | QDir::System | QDir::Hidden)) {
        if (!isFolder(dir.filePath(name)))
            ::unlink(encoded(dir.filePath(name)).constData());
    }
    SafeFile::removeTree(dir.filePath(kNextBackupName));
    // A commit file that a crash caught before its rename.
    for (const QString &name : dir.entryList({kCommitName + QLatin1String(".*")}, QDir::Files | QDir::Hidden))
        ::unlink(encoded(dir.filePath(name)).constData());
}
