#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <vector>

// Creates objects of a class family by key. Each key has one Container entry; the
// first entry whose key equals the requested one exactly (letter case counts) makes
// the object. An unknown key yields nothing.
template <typename Base> class GenericFactory
{
public:
    class ContainerBase
    {
    public:
        explicit ContainerBase(QString key) : m_key(std::move(key)) {}
        virtual ~ContainerBase() = default;
        const QString &key() const { return m_key; }
        virtual std::unique_ptr<Base> make() const = 0;

    private:
        QString m_key;
    };

    template <typename T> class Container : public ContainerBase
    {
    public:
        using ContainerBase::ContainerBase;
        std::unique_ptr<Base> make() const override { return std::make_unique<T>(); }
    };

    template <typename T> void add(const QString &key) { m_entries.push_back(std::make_unique<Container<T>>(key)); }

    // Puts T in the place of the entry for key, or adds it when there is none: a harness
    // swaps a kind that reaches the machine for a harmless one this way.
    template <typename T> void replace(const QString &key)
    {
        for (auto &entry : m_entries) {
            if (entry->key() == key) {
                entry = std::make_unique<Container<T>>(key);
                return;
            }
        }
        add<T>(key);
    }

    // The new object has its type key set through Base::setTypeKey.
    std::unique_ptr<Base> create(const QString &key) const
    {
        for (const auto &entry : m_entries) {
            if (entry->key() == key) {
                std::unique_ptr<Base> object = entry->make();
                object->setTypeKey(key);
                return object;
            }
        }
        return nullptr;
    }

    QStringList keys() const
    {
        QStringList result;
        for (const auto &entry : m_entries)
            result << entry->key();
        return result;
    }

private:
    std::vector<std::unique_ptr<ContainerBase>> m_entries;
};
