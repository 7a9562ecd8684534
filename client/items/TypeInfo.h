#pragma once

#include <QIcon>
#include <QList>
#include <QString>

// One kind of trigger or task as the user can choose it.
struct TypeEntry
{
    QString key;  // the Type attribute in a job document
    QString name; // display name, already translated
    QString icon; // resource path of the picture
    QString page; // object name of the settings page; empty: the page is named like the key

    QString pageName() const { return page.isEmpty() ? key : page; }
};

// The fixed catalogue of trigger and task kinds the client offers. Cheap to build and
// free of side effects, so every user keeps its own instance.
class TypeInfo
{
public:
    TypeInfo();

    const QList<TypeEntry> &triggers() const { return m_triggers; }
    const QList<TypeEntry> &tasks() const { return m_tasks; }

    // The entry whose key matches exactly; an entry of empty strings when there is none.
    TypeEntry triggerEntry(const QString &key) const;
    TypeEntry taskEntry(const QString &key) const;

    // The picture for a resource path, taken from the desktop's icon theme where the theme
    // has a fitting one. An empty path gives a null icon. Icons are cached per path.
    static QIcon icon(const QString &resourcePath);

private:
    QList<TypeEntry> m_triggers;
    QList<TypeEntry> m_tasks;
};
