#pragma once

#include <QMap>
#include <QSet>
#include <QString>

#include <vector>

// The fields of one job element (a trigger's or a task's), unknown ones included, kept
// sorted by name in one flat block: a map spends a node of its own on every field, and a
// thousand jobs hold tens of thousands of fields. Names and short values come from the
// StringPool. Sorted as a QMap sorts, so the fields are written in the same order.
class FieldStore
{
public:
    FieldStore() = default;
    explicit FieldStore(const QMap<QString, QString> &fields);

    // Empty for a field that is not there.
    QString value(const QString &name) const;
    bool contains(const QString &name) const;
    void insert(const QString &name, const QString &value);
    void remove(const QString &name);
    QMap<QString, QString> toMap() const;
    qsizetype size() const { return qsizetype(m_fields.size()); }

    // Tests: adds every name looked up from now on to names, so that the names the kinds
    // read can be held against the field table the clients check documents by. nullptr stops.
    static void recordLookups(QSet<QString> *names) { s_lookups = names; }

private:
    struct Field
    {
        QString name;
        QString value;
    };
    std::vector<Field>::const_iterator find(const QString &name) const;

    std::vector<Field> m_fields;
    static inline QSet<QString> *s_lookups = nullptr;
};
