#include "monitor/CPUInfo.h"

#include "monitor/ProcText.h"

CPUInfo::CPUInfo(const QString &root) : m_stat(root + QStringLiteral("/proc/stat")) {}

bool CPUInfo::initialise()
{
    m_available = m_stat.read();
    return m_available;
}

void CPUInfo::update()
{
    m_available = m_stat.read();
    if (!m_available) {
        m_hasPrevious = false;
        return;
    }

    std::string_view text = m_stat.text();
    std::string_view line;
    if (!ProcText::nextLine(text, line) || ProcText::nextField(line) != "cpu")
        return;
    Times now{};
    int count = 0;
    for (; count < FieldCount; ++count) {
        if (!ProcText::toUInt64(ProcText::nextField(line), now[count]))
            break;
    }
    // Older kernels have fewer columns; fewer than user, nice, system and idle is no stat line.
    if (count < 4)
        return;

    if (m_hasPrevious) {
        // Each column on its own, and never backwards: iowait is known to step back on
        // some kernels, and one broken sample must not make a huge difference.
        unsigned __int128 busy = 0;
        unsigned __int128 idle = 0;
        for (int i = 0; i < FieldCount; ++i) {
            const quint64 delta = now[i] > m_previous[i] ? now[i] - m_previous[i] : 0;
            (i == 3 || i == 4 ? idle : busy) += delta;
        }
        const unsigned __int128 total = busy + idle;
        if (total > 0)
            m_value = int(busy * 100 / total);
    }
    m_previous = now;
    m_hasPrevious = true;
}
