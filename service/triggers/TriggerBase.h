#pragma once

#include "base/FieldStore.h"
#include "base/Stopwatch.h"
#include "protocol/RunTimes.h"
#include "triggers/EvaluationContext.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QString>

#include <limits>

using AttributeMap = QMap<QString, QString>;

// What every trigger kind shares: enabled flag, start and expiry instants, uses,
// the pause after a firing, the next run shown to the user, and the whole field
// map of its document element, which is written back so unknown fields survive.
class TriggerBase : public QObject
{
    Q_OBJECT

public:
    explicit TriggerBase(QObject *parent = nullptr);
    ~TriggerBase() override;

    // Replaces the field map, then loads from it. The document reader then arms once.
    void setAttributes(const AttributeMap &attributes);
    // Stores Enabled and NumUsesLeft into the map and returns a copy.
    AttributeMap attributes();

    // One evaluation step; emits trigger() when the trigger fires.
    void check(const EvaluationContext &context);

    // (Re)starts the kind's own timing.
    virtual void arm(const EvaluationContext &context) = 0;

    static constexpr qint64 MinFiringGapMs = RunTimes::MinFiringGapMs;

    // Nothing but a change from outside can make a check of this trigger do anything.
    static constexpr qint64 NeverDue = std::numeric_limits<qint64>::max();
    // Milliseconds from the context's instant until a check could next fire the trigger,
    // end its re-use pause or let it expire; 0 when the next check may already do so.
    // Read after a check with the same context, so that nothing is converted or built.
    qint64 msUntilDue(const EvaluationContext &context) const;
    // Usage figures must be sampled for this trigger to see anything.
    virtual bool needsUsage() const { return false; }

    const QString &typeKey() const { return m_typeKey; }
    void setTypeKey(const QString &key) { m_typeKey = key; }
    bool isEnabled() const { return m_enabled; }
    bool isConditionTrigger() const { return m_conditionTrigger; }
    // Invalid when the trigger has no next run.
    QDateTime nextRun() const;
    bool hasNextRun() const { return m_hasNextRun; }
    qint64 nextRunMs() const { return m_nextRunMs; }
    int usesLeft() const { return m_usesLeft; }
    // A field as the document holds it, for telling the client what the trigger waits for.
    QString storedField(const QString &name) const { return m_attributes.value(name); }
    // It fired and has no uses left: it fires no more until it is switched on again.
    bool isUsedUp() const { return m_hasLastTriggerEvent && !m_unlimitedUse && m_usesLeft < 1; }
    bool unlimitedUse() const { return m_unlimitedUse; }
    QDateTime lastTriggerEvent() const { return m_lastTriggerEvent; }
    bool hasLastTriggerEvent() const { return m_hasLastTriggerEvent; }
    // Both kept beside lastTriggerEvent so that a check needs no date conversion.
    qint64 lastTriggerEventMs() const { return m_lastTriggerEventMs; }
    QDate lastTriggerDate() const { return m_lastTriggerDate; }
    bool hasStart() const { return m_hasStart; }
    qint64 startMs() const { return m_startMs; }
    bool reUseWaiting() const { return m_reUseWaiting; }

signals:
    void trigger();
    // Something that the job document holds has changed (uses, enabled, last event).
    void modified();

protected:
    // Reads the common fields; kinds read theirs after calling this.
    virtual void load();
    // Whether to fire now; may update the next run.
    virtual bool condition(const EvaluationContext &context) = 0;
    // The kind's part of msUntilDue(); a kind that watches the machine is due at every check.
    virtual qint64 msUntilConditionDue(const EvaluationContext &context) const;
    // While the re-use pause has pauseLeftMs to go: when a check could next fire the trigger.
    // By default the check that ends the pause, which re-arms and tests the condition.
    virtual qint64 msUntilDueAfterPause(const EvaluationContext &context, qint64 pauseLeftMs) const;
    // Arms again after the re-use pause, which ended sinceMs before the check that saw it
    // end. A kind that measures time from the end of the pause counts those too.
    virtual void rearmAfterPause(const EvaluationContext &context, qint64 sinceMs);

    QString field(const QString &name) const { return m_attributes.value(name); }
    // The whole field map, as the rules shared with the client read it; built anew each call.
    AttributeMap fields() const { return m_attributes.toMap(); }
    void setField(const QString &name, const QString &value) { m_attributes.insert(name, value); }

    void setEnabled(bool enabled);
    void setConditionTrigger(bool value) { m_conditionTrigger = value; }
    void setNextRunMs(qint64 msecsSinceEpoch);
    void clearNextRun();
    void setUses(int usesLeft, bool unlimited);

private:
    void startReUsePause(const EvaluationContext &context);
    // Start and Expire are local times: their instants follow the zone's offset.
    void resolveStartAndExpire();
    void setLastTriggerEvent(const QDateTime &value);

    FieldStore m_attributes;
    QString m_typeKey;
    bool m_enabled = false;
    bool m_conditionTrigger = false;
    bool m_hasNextRun = false;
    qint64 m_nextRunMs = 0;
    bool m_hasStart = false;
    bool m_hasExpire = false;
    qint64 m_startMs = 0;
    qint64 m_expireMs = 0;
    // The offset the instants above were resolved with; unknown until the first check.
    qint64 m_resolvedOffsetMs = std::numeric_limits<qint64>::min();
    QDateTime m_lastTriggerEvent;
    bool m_hasLastTriggerEvent = false;
    qint64 m_lastTriggerEventMs = 0;
    QDate m_lastTriggerDate;
    bool m_unlimitedUse = false;
    int m_usesLeft = 0;
    bool m_reUseWaiting = false;
    qint64 m_reUsePauseMs = 0; // as read at the firing
    Stopwatch m_reUseClock;
};
