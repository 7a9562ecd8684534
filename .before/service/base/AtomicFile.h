#pragma once

#include <QByteArray>
#include <QString>

// Whole-file writes that never leave a half-written file behind: the content goes to a
// temporary file beside the target, is flushed to the disk, and then replaces the
// target in one rename.
class AtomicFile
{
public:
    static bool write(const QString &path, const QByteArray &content);
};
