#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The jobs folder: one job document per file, named by position ("0000.xml", ...),
// with a backup folder that holds the files as they were when this service run began.
//
// The set of jobs is saved as a whole: the new set is written into a folder beside the
// jobs folder, made durable, and exchanged with the jobs folder in one rename. A crash or
// a full disk at any moment therefore leaves either the previous complete set or the new
// one, never a mixture of both (which would load a job twice or lose an acknowledged one).
//
// A jobs folder that is a symbolic link is resolved, and the set is built beside the folder
// it points to. A folder that cannot be exchanged (a mount point, say) is saved in place:
// the changed files are written beside their final names, a commit file records the new set
// in one atomic write, and only then are the files renamed into place one by one. A crash
// before the commit file leaves the previous set; after it, the next load completes the new.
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
    // The folder the jobs folder is, once symbolic links are followed (it need not exist).
    QString realFolder() const;
    // Where a save builds the next set.
    QString stagingFolder() const { return realFolder() + QLatin1String(".new"); }
    // Where the previous set waits for removal when the file system cannot exchange folders.
    QString retiredFolder() const { return realFolder() + QLatin1String(".old"); }
    // Whether saves replace the files inside the jobs folder instead of the folder.
    bool savesInPlace() const { return m_inPlace; }
    static QString fileNameFor(int position);

    // Finishes or forgets a save that a crash interrupted, then reads every *.xml file of the
    // jobs folder: files named by a number in ascending order of that number, then all
    // others in ascending name order with letter case ignored.
    QList<Entry> load();

    // Keeps a copy of a file the service could not use, so that later saves (which
    // write only the jobs that were accepted) never lose it. What is no regular file (a
    // link, a FIFO) is moved there instead, never followed or opened.
    void keepRejected(const QString &fileName) const;

    // Replaces the set with the documents as 0000.xml, 0001.xml, ... (UTF-8 with byte-order
    // mark). Everything in the jobs folder that is not a *.xml file (the backup and rejected
    // folders among it) is carried over. The first save of a run fills the backup folder
    // with the set that was there when the run began. False, and the previous set unchanged,
    // when the new set could not be written completely.
    bool save(const QStringList &documents);

    // Tests: called before every step of a save that changes the disk; false stops the save
    // right there, as a crash would, without any cleaning up.
    void setStepHook(std::function<bool()> hook) { m_stepHook = std::move(hook); }

    // The order load() reads files in.
    static bool loadsBefore(const QString &a, const QString &b);

private:
    bool step()
    {
        m_stopped = m_stepHook && !m_stepHook();
        return !m_stopped;
    }
    void recover();
    bool buildStaging(const QStringList &documents, QList<QByteArray> &digests);
    bool carryOver(const QString &from, const QString &to);
    // False with errno set; exchangeRefused tells a folder that cannot be exchanged at all.
    bool exchange(bool &exchangeRefused);
    bool saveInPlace(const QStringList &documents, QList<QByteArray> &digests);
    bool backUpInto(const QString &folder);
    // Completes an in-place save whose commit file exists, or undoes one that has none.
    bool finishInPlace(const QString &folder);
    void undoInPlace(const QString &folder);

    QString m_jobsFolder;
    bool m_backupRotated = false;
    bool m_inPlace = false;
    // Digest of what each position's file holds, as far as this run knows: enough to link
    // unchanged files into the next set without keeping every document in memory twice.
    QList<QByteArray> m_written;
    std::function<bool()> m_stepHook;
    bool m_stopped = false;
};
