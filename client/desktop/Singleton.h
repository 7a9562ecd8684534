#pragma once

// One process-wide instance of T, made on first use and kept until the process ends.
template <typename T> class Singleton
{
public:
    static T &instance()
    {
        static T object;
        return object;
    }

    virtual ~Singleton() = default;

protected:
    Singleton() = default;
    Singleton(const Singleton &) = delete;
    Singleton &operator=(const Singleton &) = delete;
};
