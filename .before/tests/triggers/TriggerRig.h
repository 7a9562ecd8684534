#pragma once

#include "FakeClock.h"
#include "triggers/EvaluationContext.h"
#include "triggers/TriggerBase.h"

#include <QDateTime>
#include <QList>

#include <initializer_list>
#include <memory>
#include <utility>

// Field map from name/value pairs, as the document reader would gather it.
inline AttributeMap fieldMap(std::initializer_list<std::pair<const char *, QString>> pairs)
{
    AttributeMap map;
    for (const auto &[name, value] : pairs)
        map.insert(QString::fromLatin1(name), value);
    return map;
}

// One trigger driven by a FakeClock: loaded and armed the way the job document reader
// does it, with every firing recorded at the clock's time.
template <typename T> class TriggerRig
{
public:
    TriggerRig(FakeClock &clock, const AttributeMap &fields, std::unique_ptr<T> trigger = std::make_unique<T>())
        : m_clock(clock), m_trigger(std::move(trigger))
    {
        m_trigger->setAttributes(fields);
        m_trigger->arm(EvaluationContext::fromClock());
        QObject::connect(m_trigger.get(), &TriggerBase::trigger, [this] { firings << m_clock.now(); });
    }
    TriggerRig(const TriggerRig &) = delete;
    TriggerRig &operator=(const TriggerRig &) = delete;

    T *operator->() const { return m_trigger.get(); }
    T &trigger() const { return *m_trigger; }

    // One evaluation pass at the clock's current time.
    void check() { m_trigger->check(EvaluationContext::fromClock()); }
    // Advances the clock by stepMs and checks, until the clock reaches end.
    void runUntil(const QDateTime &end, qint64 stepMs = 250)
    {
        while (m_clock.now() < end) {
            m_clock.advance(stepMs);
            check();
        }
    }

    QList<QDateTime> firings;

private:
    FakeClock &m_clock;
    std::unique_ptr<T> m_trigger;
};
