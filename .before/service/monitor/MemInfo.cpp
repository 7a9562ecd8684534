/*
 * Reports memory in use as a whole percent, rereading /proc/meminfo on each update(). initialise()
 * only checks that the file can be read. update() picks out the five keys it needs and keeps the
 * previous value when the text lacks a usable total or availability figure.
 */
#include "monitor/MemInfo.h"

#include "monitor/ProcText.h"

MemInfo::MemInfo(const QString &root) : m_meminfo(root + QStringLiteral("/proc/meminfo")) {}

bool MemInfo::initialise()
{
    m_available = m_meminfo.read();
    return m_available;
}

void MemInfo::update()
{
    m_available = m_meminfo.read();
    if (!m_available)
        return;

    enum { Total, Available, Free, Buffers, Cached, KeyCount };
    static constexpr std::string_view keys[KeyCount] = {
        "MemTotal:", "MemAvailable:", "MemFree:", "Buffers:", "Cached:"};
    quint64 values[KeyCount] = {};
    bool found[KeyCount] = {};

    std::string_view text = m_meminfo.text();
    std::string_view line;
    // The scan stops once all five keys are found; the first occurrence of a key wins.
    int remaining = KeyCount;
    while (remaining > 0 && ProcText::nextLine(text, line)) {
        const std::string_view key = ProcText::nextField(line);
        for (int i = 0; i < KeyCount; ++i) {
            if (!found[i] && key == keys[i] && ProcText::toUInt64(ProcText::nextField(line), values[i])) {
                found[i] = true;
                --remaining;
                break;
            }
        }
    }

    if (!found[Total] || values[Total] == 0)
        return;
    unsigned __int128 available = 0;
    if (found[Available])
        available = values[Available];
    else if (found[Free]) // kernels before 3.14
        available = (unsigned __int128)values[Free] + values[Buffers] + values[Cached];
    else
        return;
    const unsigned __int128 total = values[Total];
    // Clamped at 0 when available exceeds total; for example, total 8000000 and available 2000000
    // give used 6000000 and a value of 75.
    const unsigned __int128 used = total > available ? total - available : 0;
    m_value = int(used * 100 / total);
}
