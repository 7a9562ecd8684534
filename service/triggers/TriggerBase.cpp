/*
 * Runs the part of a trigger's evaluation that every kind shares, around the kind's condition():
 * the enabled flag, uses, local Start and Expire instants, and the pause after each firing.
 * setAttributes() stores the fields and load() reads the shared ones from them. check() then runs
 * each pass, and msUntilDue() estimates from the same context when another check could matter.
 * modified() announces changes to what the document holds.
 */
#include "triggers/TriggerBase.h"

#include "common/ValueEncoding.h"

TriggerBase::TriggerBase(QObject *parent) : QObject(parent) {}

TriggerBase::~TriggerBase() = default;

void TriggerBase::setAttributes(const AttributeMap &attributes)
{
    // Kept flat and with shared texts: thousands of jobs repeat the same few fields.
    m_attributes = FieldStore(attributes);
    load();
}

AttributeMap TriggerBase::attributes()
{
    // Uses are counted only in m_usesLeft during checks, so both values are copied into the store
    // before the map is built.
    m_attributes.insert(QStringLiteral("Enabled"), ValueEncoding::writeBool(m_enabled));
    m_attributes.insert(QStringLiteral("NumUsesLeft"), ValueEncoding::writeInt(m_usesLeft));
    return m_attributes.toMap();
}

void TriggerBase::load()
{
    // A reload drops any pause; the kind's own load() runs afterwards and may set the condition
    // flag again.
    m_reUseWaiting = false;
    m_conditionTrigger = false;
    m_enabled = ValueEncoding::readBool(field(QStringLiteral("Enabled")));
    resolveStartAndExpire();
    // Unknown offset: the first check only records the context's offset, since the instants were
    // just resolved.
    m_resolvedOffsetMs = std::numeric_limits<qint64>::min();
    setLastTriggerEvent(ValueEncoding::readDateTime(field(QStringLiteral("LastTriggerEvent"))));
    m_unlimitedUse = ValueEncoding::readBool(field(QStringLiteral("UnlimitedUse")));
    m_usesLeft = ValueEncoding::readInt(field(QStringLiteral("NumUsesLeft")));
    // A negative NumUsesLeft falls back to NumUsesSet: -1 with NumUsesSet 3 gives 3 uses.
    if (m_usesLeft < 0)
        m_usesLeft = ValueEncoding::readInt(field(QStringLiteral("NumUsesSet")));
    clearNextRun();
}

void TriggerBase::check(const EvaluationContext &context)
{
    if (!m_enabled)
        return;

    // Spent and limited: the trigger switches itself off, emitting modified(), and shows no next
    // run.
    if (m_usesLeft < 1 && !m_unlimitedUse) {
        setEnabled(false);
        clearNextRun();
        return;
    }

    // A changed offset, such as a daylight saving shift, moves the local Start and Expire
    // instants, so they are resolved again before the expiry test reads them.
    if (context.utcOffsetMs != m_resolvedOffsetMs) {
        // Only the offset at load is unknown; without either field there is nothing to redo.
        if (m_resolvedOffsetMs != std::numeric_limits<qint64>::min() && (m_hasStart || m_hasExpire))
            resolveStartAndExpire();
        m_resolvedOffsetMs = context.utcOffsetMs;
    }

    if (m_hasExpire && m_expireMs < context.nowMs) {
        setEnabled(false);
        return;
    }

    if (m_reUseWaiting) {
        const qint64 pausedMs = m_reUseClock.elapsed(context.monotonicMs);
        // The pause lasts at least MinFiringGapMs; the overrun passed on is measured from the
        // ReUse pause, so a pause of 60,000 with 60,250 elapsed gives 250.
        if (pausedMs < qMax(m_reUsePauseMs, MinFiringGapMs))
            return;
        m_reUseWaiting = false;
        rearmAfterPause(context, pausedMs - m_reUsePauseMs);
    }

    // Evaluated before the start test, which reads the next run that the condition may have
    // updated.
    const bool fired = condition(context);

    // Start holds back only time triggers, and only while their next run lies before it.
    if (!m_conditionTrigger && m_hasStart && m_hasNextRun && m_nextRunMs < m_startMs) {
        clearNextRun();
        return;
    }

    if (!fired)
        return;

    setLastTriggerEvent(context.now);
    setField(QStringLiteral("LastTriggerEvent"), ValueEncoding::writeDateTime(context.now));
    emit trigger();
    startReUsePause(context);
    // Limited uses drop by one per firing; at 0 the next check disables the trigger.
    if (!m_unlimitedUse)
        --m_usesLeft;
    emit modified();
}

qint64 TriggerBase::msUntilDue(const EvaluationContext &context) const
{
    if (!m_enabled)
        return NeverDue;
    if (m_usesLeft < 1 && !m_unlimitedUse)
        return 0;
    qint64 due = NeverDue;
    // A check disables the trigger once the expiry instant lies behind it.
    if (m_hasExpire)
        due = qMax<qint64>(0, m_expireMs - context.nowMs + 1);
    if (m_reUseWaiting) {
        // A kind that knows its next moment already need not be checked when the pause ends.
        const qint64 pausedMs = m_reUseClock.elapsed(context.monotonicMs);
        const qint64 holdLeft = qMax(m_reUsePauseMs, MinFiringGapMs) - pausedMs;
        const qint64 firesIn = msUntilDueAfterPause(context, qMax<qint64>(0, m_reUsePauseMs - pausedMs));
        // Due once both the hold and the kind's post-pause time have passed: 5,000 of hold and
        // 2,000 to fire give 5,000, capped by expiry.
        return qMin(due, qMax<qint64>(0, qMax(holdLeft, firesIn)));
    }
    return qMin(due, qMax<qint64>(0, msUntilConditionDue(context)));
}

qint64 TriggerBase::msUntilConditionDue(const EvaluationContext &) const
{
    return 0;
}

qint64 TriggerBase::msUntilDueAfterPause(const EvaluationContext &, qint64 pauseLeftMs) const
{
    return pauseLeftMs;
}

void TriggerBase::rearmAfterPause(const EvaluationContext &context, qint64)
{
    arm(context);
}

void TriggerBase::resolveStartAndExpire()
{
    const QDateTime start = ValueEncoding::readDateTime(field(QStringLiteral("Start")));
    const QDateTime expire = ValueEncoding::readDateTime(field(QStringLiteral("Expire")));
    m_hasStart = start.isValid();
    m_startMs = m_hasStart ? start.toMSecsSinceEpoch() : 0;
    m_hasExpire = expire.isValid();
    m_expireMs = m_hasExpire ? expire.toMSecsSinceEpoch() : 0;
}

void TriggerBase::startReUsePause(const EvaluationContext &context)
{
    m_reUseWaiting = true;
    m_reUseClock.start(context.monotonicMs);
    const qint64 value = ValueEncoding::readInt(field(QStringLiteral("ReUseTimeValue")));
    const auto unit = ValueEncoding::readTimeUnit(field(QStringLiteral("ReUseTimeUnit")));
    // Read at each firing, so edited ReUse fields apply from the next pause; negative durations
    // become 0.
    m_reUsePauseMs = qMax<qint64>(0, ValueEncoding::durationMs(value, unit));
}

void TriggerBase::setLastTriggerEvent(const QDateTime &value)
{
    m_lastTriggerEvent = value;
    m_hasLastTriggerEvent = value.isValid();
    m_lastTriggerEventMs = m_hasLastTriggerEvent ? value.toMSecsSinceEpoch() : 0;
    m_lastTriggerDate = value.date();
}

QDateTime TriggerBase::nextRun() const
{
    return m_hasNextRun ? QDateTime::fromMSecsSinceEpoch(m_nextRunMs) : QDateTime();
}

void TriggerBase::setEnabled(bool enabled)
{
    // Unchanged values return early, so modified() only follows a real flip.
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    setField(QStringLiteral("Enabled"), ValueEncoding::writeBool(enabled));
    emit modified();
}

void TriggerBase::setNextRunMs(qint64 msecsSinceEpoch)
{
    m_hasNextRun = true;
    m_nextRunMs = msecsSinceEpoch;
}

void TriggerBase::clearNextRun()
{
    m_hasNextRun = false;
    m_nextRunMs = 0;
}

void TriggerBase::setUses(int usesLeft, bool unlimited)
{
    m_usesLeft = usesLeft;
    m_unlimitedUse = unlimited;
}
