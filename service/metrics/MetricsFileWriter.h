#pragma once

#include <QByteArray>
#include <QString>

// Puts the metrics file in place for a collector that may read it at any moment: the text
// goes to a hidden temporary file beside the target, which then replaces the target in one
// rename, so a reader sees the old file or the new one, never half of one.
//
// The service runs as root and the folder is usually one that others may write to as well
// (node_exporter's): the temporary file is made anew (O_EXCL) without following a link, so
// nothing planted under its name is written through; a link in the target's place is
// replaced, not followed. The file is readable by all (0644) whatever the umask: the
// collector runs as an account of its own.
//
// A problem is logged once, when it starts or changes, and the first success after it once:
// a missing folder does not fill the log every minute.
class MetricsFileWriter
{
public:
    // False when the file could not be written; problem() says why.
    bool write(const QString &path, const QByteArray &text);
    // Removes a file this writer put in place, when the metrics go elsewhere or stop: a file
    // left behind would go on telling its last state as if it were current. A link in its
    // place is removed itself.
    static void remove(const QString &path);
    // What went wrong with the last write; empty after a success.
    QString problem() const { return m_problem; }
    // Where the temporary file for path is made.
    static QString temporaryPath(const QString &path);

private:
    bool tryWrite(const QString &path, const QByteArray &text, QString *why);
    void report(const QString &path, const QString &problem);

    QString m_problem;
    QString m_reportedPath;
};
