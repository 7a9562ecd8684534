#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <string_view>

// One kernel text file that is read again and again, such as /proc/stat. The file
// stays open and every read starts over at offset 0, so a sample costs one read()
// (two for files larger than the buffer has grown to) and allocates nothing once
// the buffer fits the file.
class ProcFile
{
public:
    explicit ProcFile(const QString &path);
    ~ProcFile();
    ProcFile(const ProcFile &) = delete;
    ProcFile &operator=(const ProcFile &) = delete;

    // Reads the whole file afresh; false when it cannot be opened or read (errno tells
    // why), and then the next call tries to open it again.
    bool read();
    // What the last successful read() got.
    std::string_view text() const { return {m_buffer.get(), std::size_t(m_size)}; }
    const QString &path() const { return m_path; }
    void close();

    // Opens, reads at most capacity bytes into buffer and closes: for files read now
    // and then (sysfs attributes, /proc/[pid]/comm). Returns the length or -1.
    static qint64 readOnce(const char *path, char *buffer, qint64 capacity);

    // Larger files are cut here rather than let a broken file take all memory.
    static constexpr qint64 MaxSize = 16 * 1024 * 1024;

private:
    bool grow();

    QString m_path;
    QByteArray m_encodedPath;
    int m_fd = -1;
    std::unique_ptr<char[]> m_buffer;
    qint64 m_capacity = 0;
    qint64 m_size = 0;
};
