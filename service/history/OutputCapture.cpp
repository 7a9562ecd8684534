/*
 * Splits a stream of chunks between a head that fills first and a tail that keeps the newest
 * bytes, counting what falls between.
 */
#include "history/OutputCapture.h"

void OutputCapture::append(const QByteArray &bytes)
{
    m_total += bytes.size();
    qsizetype from = 0;
    if (m_head.size() < m_headBytes) {
        from = qMin(bytes.size(), m_headBytes - m_head.size());
        m_head.append(bytes.constData(), from);
    }
    const qsizetype rest = bytes.size() - from;
    if (rest <= 0)
        return;
    // A chunk at least as long as the tail replaces it: with a tail of 4, 3 bytes held and 10
    // arriving, 9 more bytes count as skipped and the chunk's last 4 are kept.
    if (rest >= m_tailBytes) {
        m_skipped += m_tail.size() + rest - m_tailBytes;
        m_tail = bytes.right(m_tailBytes);
        return;
    }
    m_tail.append(bytes.constData() + from, rest);
    if (m_tail.size() > 2 * m_tailBytes) {
        const qsizetype cut = m_tail.size() - m_tailBytes;
        m_skipped += cut;
        m_tail.remove(0, cut);
    }
}

QByteArray OutputCapture::tail() const
{
    return m_tail.size() > m_tailBytes ? m_tail.right(m_tailBytes) : m_tail;
}
