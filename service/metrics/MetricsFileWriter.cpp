#include "metrics/MetricsFileWriter.h"

#include "base/AtomicFile.h"
#include "base/EventLog.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString MetricsFileWriter::temporaryPath(const QString &path)
{
    const QFileInfo info(path);
    // Hidden and without the .prom ending: the collector reads only *.prom files.
    return info.path() + QLatin1String("/.") + info.fileName() + QLatin1String(".tmp");
}

void MetricsFileWriter::remove(const QString &path)
{
    ::unlink(QFile::encodeName(path).constData());
}

bool MetricsFileWriter::write(const QString &path, const QByteArray &text)
{
    QString why;
    const bool ok = tryWrite(path, text, &why);
    report(path, why);
    return ok;
}

bool MetricsFileWriter::tryWrite(const QString &path, const QByteArray &text, QString *why)
{
    if (!QFileInfo(path).isAbsolute()) {
        *why = QStringLiteral("not an absolute path");
        return false;
    }
    const QByteArray temporary = QFile::encodeName(temporaryPath(path));
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(temporary.constData(), flags, 0644);
    if (fd < 0 && errno == EEXIST) {
        // Left behind by a crash, or planted: unlink removes a link itself, never its target.
        ::unlink(temporary.constData());
        fd = ::open(temporary.constData(), flags, 0644);
    }
    if (fd < 0) {
        const int error = errno;
        *why = error == ENOENT ? QStringLiteral("the folder %1 does not exist").arg(QFileInfo(path).path())
                               : errorText(error);
        return false;
    }
    // No fsync: the file is rewritten within a minute anyway, and a collector that finds it
    // empty after a power cut only misses one scrape.
    bool ok = ::fchmod(fd, 0644) == 0 && AtomicFile::writeAll(fd, text);
    const int writeError = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        *why = errorText(writeError);
        ::unlink(temporary.constData());
        return false;
    }
    if (::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        *why = errorText(errno);
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

void MetricsFileWriter::report(const QString &path, const QString &problem)
{
    const bool samePath = path == m_reportedPath;
    if (problem == m_problem && samePath)
        return;
    if (!problem.isEmpty())
        EventLog::instance().addLine(QStringLiteral("Could not write the metrics file %1: %2").arg(path, problem));
    else if (!m_problem.isEmpty() && samePath)
        EventLog::instance().addLine(QStringLiteral("The metrics file %1 is written again").arg(path));
    m_problem = problem;
    m_reportedPath = path;
}
