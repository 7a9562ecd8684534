#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The jobs folder: one job document per file, named by position ("0000.xml", ...),
// with a backup folder that holds the files as they were when this service run began.
class JobStore
{
public:
    struct Entry
    {
        QString fileName;
        QString text;
        bool readable = false;
    };

    explicit JobStore(QString jobsFolder);

    QString jobsFolder() const { return m_jobsFolder; }
    QString backupFolder() const { return m_jobsFolder + QLatin1String("/backup"); }
    QString rejectedFolder() const { return m_jobsFolder + QLatin1String("/rejected"); }
    static QString fileNameFor(int position);

    // Every *.xml file of the jobs folder, in ascending name order with letter case ignored.
    QList<Entry> load() const;

    // Keeps a copy of a file the service could not use, so that later saves (which
    // write only the jobs that were accepted) never lose it.
    void keepRejected(const QString &fileName) const;

    // Writes the documents as 0000.xml, 0001.xml, ... (UTF-8 with byte-order mark) and
    // removes every other *.xml file of the jobs folder. The first save of a run first
    // replaces the backup folder's files with copies of the jobs folder's files.
    // Files whose content is already on disk are not written again. False when any
    // file could not be written; the others are written all the same.
    bool save(const QStringList &documents);

private:
    bool rotateBackup();

    QString m_jobsFolder;
    bool m_backupRotated = false;
    // Digest of what each position's file holds, as far as this run knows: enough to skip
    // unchanged files without keeping every document in memory twice.
    QList<QByteArray> m_written;
};
