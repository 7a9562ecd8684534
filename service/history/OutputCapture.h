#pragma once

#include <QByteArray>

// What is kept of one output stream of a use: its first headBytes and its last tailBytes,
// and how many bytes between them were left out. Holds at most headBytes + tailBytes
// however much the program writes.
class OutputCapture
{
public:
    static constexpr qsizetype DefaultHeadBytes = 8 * 1024;
    static constexpr qsizetype DefaultTailBytes = 56 * 1024;

    explicit OutputCapture(qsizetype headBytes = DefaultHeadBytes, qsizetype tailBytes = DefaultTailBytes)
        : m_headBytes(headBytes), m_tailBytes(tailBytes)
    {
    }

    void append(const QByteArray &bytes);

    const QByteArray &head() const { return m_head; }
    // The newest bytes after the head, oldest first.
    QByteArray tail() const;
    qint64 skipped() const { return m_skipped + qMax<qsizetype>(0, m_tail.size() - m_tailBytes); }
    qint64 total() const { return m_total; }

private:
    qsizetype m_headBytes;
    qsizetype m_tailBytes;
    QByteArray m_head;
    // Up to twice m_tailBytes before it is cut: a cut per chunk would move the bytes over and
    // over for a program that writes little at a time.
    QByteArray m_tail;
    qint64 m_skipped = 0;
    qint64 m_total = 0;
};
