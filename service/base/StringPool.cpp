#include "base/StringPool.h"

#include <QMutex>
#include <QSet>

namespace {

struct Pool
{
    QMutex lock;
    QSet<QString> texts;
};

Pool &pool()
{
    static Pool instance;
    return instance;
}

} // namespace

QString StringPool::shared(const QString &text)
{
    if (text.isEmpty() || text.size() > MaxLength)
        return text;
    Pool &p = pool();
    QMutexLocker locker(&p.lock);
    const auto found = p.texts.constFind(text);
    if (found != p.texts.constEnd())
        return *found;
    if (p.texts.size() >= MaxEntries)
        return text;
    // A copy of its own, so that the pool never holds on to a larger buffer text is part of.
    const QString copy(text.constData(), text.size());
    p.texts.insert(copy);
    return copy;
}

qsizetype StringPool::size()
{
    Pool &p = pool();
    QMutexLocker locker(&p.lock);
    return p.texts.size();
}
