#include "core/JobStore.h"

#include "base/AtomicFile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSet>

namespace {

const QStringList kXmlFilter{QStringLiteral("*.xml")};
constexpr qint64 kMaxJobFileSize = 64 * 1024 * 1024;

QByteArray withBom(const QString &text)
{
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

} // namespace

JobStore::JobStore(QString jobsFolder) : m_jobsFolder(std::move(jobsFolder)) {}

QString JobStore::fileNameFor(int position)
{
    return QStringLiteral("%1.xml").arg(position, 4, 10, QLatin1Char('0'));
}

QList<JobStore::Entry> JobStore::load() const
{
    QList<Entry> entries;
    const QDir dir(m_jobsFolder);
    const QStringList names = dir.entryList(kXmlFilter, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString &name : names) {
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

bool JobStore::rotateBackup()
{
    const QDir jobs(m_jobsFolder);
    const QDir backup(backupFolder());
    if (!QDir().mkpath(backupFolder()))
        return false;
    for (const QString &name : backup.entryList(kXmlFilter, QDir::Files))
        QFile::remove(backup.filePath(name));
    // Copy rather than move: until the new files are in place the jobs folder keeps a
    // complete set, so a crash in the middle of a save never leaves it empty.
    bool ok = true;
    for (const QString &name : jobs.entryList(kXmlFilter, QDir::Files)) {
        QFile source(jobs.filePath(name));
        if (!source.open(QIODevice::ReadOnly) || !AtomicFile::write(backup.filePath(name), source.readAll()))
            ok = false;
    }
    return ok;
}

bool JobStore::save(const QStringList &documents)
{
    if (!m_backupRotated) {
        // Without a complete backup, overwriting the files that were read at start-up is not safe.
        if (!rotateBackup())
            return false;
        m_backupRotated = true;
    }

    bool ok = true;
    const QDir jobs(m_jobsFolder);
    QSet<QString> keep;
    m_written.resize(documents.size());
    for (int i = 0; i < documents.size(); ++i) {
        const QString name = fileNameFor(i);
        keep.insert(name);
        const QByteArray content = withBom(documents.at(i));
        const QByteArray digest = QCryptographicHash::hash(content, QCryptographicHash::Sha256);
        if (m_written.at(i) == digest && jobs.exists(name))
            continue;
        if (AtomicFile::write(jobs.filePath(name), content)) {
            m_written[i] = digest;
        } else {
            m_written[i].clear();
            qWarning().noquote() << "could not open file: " + name;
            ok = false;
        }
    }
    for (const QString &name : jobs.entryList(kXmlFilter, QDir::Files)) {
        if (!keep.contains(name))
            QFile::remove(jobs.filePath(name));
    }
    return ok;
}
