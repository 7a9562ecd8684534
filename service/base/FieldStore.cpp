/*
 * Keeps one job element's fields in a vector sorted by name, so each lookup, insert and removal is
 * a binary search (lowerBound) followed by a check for an equal name. Names always come from the
 * StringPool, but values come from it only when they arrive through the constructor.
 */
#include "base/FieldStore.h"

#include "base/StringPool.h"

#include <algorithm>

namespace {

template <typename Iterator> Iterator lowerBound(Iterator begin, Iterator end, const QString &name)
{
    // Orders by QString's operator<, the order a QMap keeps its keys in, so neither the
    // constructor nor toMap has to sort anything.
    return std::lower_bound(begin, end, name, [](const auto &field, const QString &key) { return field.name < key; });
}

} // namespace

FieldStore::FieldStore(const QMap<QString, QString> &fields)
{
    m_fields.reserve(size_t(fields.size()));
    // The map is sorted already.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        m_fields.push_back({StringPool::shared(it.key()), StringPool::shared(it.value())});
}

std::vector<FieldStore::Field>::const_iterator FieldStore::find(const QString &name) const
{
    if (s_lookups) [[unlikely]]
        s_lookups->insert(name);
    const auto it = lowerBound(m_fields.cbegin(), m_fields.cend(), name);
    // lower_bound gives the first field whose name is not less than name, and only an equal name
    // there counts as a match.
    return it != m_fields.cend() && it->name == name ? it : m_fields.cend();
}

QString FieldStore::value(const QString &name) const
{
    const auto it = find(name);
    return it != m_fields.cend() ? it->value : QString();
}

bool FieldStore::contains(const QString &name) const
{
    return find(name) != m_fields.cend();
}

void FieldStore::insert(const QString &name, const QString &value)
{
    // Values written while the service runs (counts, instants) change too often to be
    // worth a place in the pool.
    const auto it = lowerBound(m_fields.begin(), m_fields.end(), name);
    // An existing name has its value replaced in place. A new name goes in at its sorted position,
    // and the fields after it move up one place.
    if (it != m_fields.end() && it->name == name)
        it->value = value;
    else
        m_fields.insert(it, {StringPool::shared(name), value});
}

void FieldStore::remove(const QString &name)
{
    const auto it = lowerBound(m_fields.begin(), m_fields.end(), name);
    if (it != m_fields.end() && it->name == name)
        m_fields.erase(it);
}

QMap<QString, QString> FieldStore::toMap() const
{
    QMap<QString, QString> map;
    // The fields come in ascending order, so the cend hint places each one at the end of the map
    // without a search.
    for (const Field &field : m_fields)
        map.insert(map.cend(), field.name, field.value);
    return map;
}
