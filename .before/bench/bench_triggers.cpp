// One evaluation pass over the time triggers of 1,000 enabled jobs, each with a
// countdown, a weekly and a one-time schedule, none of them due: the common case of
// every heartbeat. The figure per pass should stay far below 2 ms.
#include "triggers/EvaluationContext.h"
#include "triggers/TriggerCountdown.h"
#include "triggers/TriggerSchedule.h"

#include <QTest>

#include <memory>
#include <vector>

class BenchTriggers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void passOverThreeThousandTriggers();
    void newDayReplansWeeklyTargets();

private:
    std::vector<std::unique_ptr<TriggerBase>> m_triggers;
    EvaluationContext m_context;
};

void BenchTriggers::initTestCase()
{
    // One fixed moment is used both to arm every trigger and for the timed passes, so the timed
    // passes are not due and fire nothing.
    m_context = EvaluationContext::at(QDateTime(QDate(2024, 3, 4), QTime(12, 0)), 1'000'000);
    // Adds Enabled and UnlimitedUse to each trigger's own attributes.
    const auto common = [](AttributeMap map) {
        map.insert(QStringLiteral("Enabled"), QStringLiteral("true"));
        map.insert(QStringLiteral("UnlimitedUse"), QStringLiteral("true"));
        return map;
    };
    // Each job adds three triggers, so m_triggers ends with 3,000 of them. The minute is job % 60,
    // zero-padded, and the countdown is 10 + job % 50 minutes, so job 65 gets minute "05" and a
    // 25-minute countdown. All three triggers are armed against m_context before they are stored.
    for (int job = 0; job < 1000; ++job) {
        const QString minute = QStringLiteral("%1").arg(job % 60, 2, 10, QLatin1Char('0'));
        auto countdown = std::make_unique<TriggerCountdown>();
        countdown->setAttributes(common({{QStringLiteral("Minutes"), QString::number(10 + job % 50)}}));
        auto weekly = std::make_unique<TriggerSchedule>();
        weekly->setAttributes(common({{QStringLiteral("Mode"), QStringLiteral("0")},
                                      {QStringLiteral("Time"), QStringLiteral("22:%1:00").arg(minute)},
                                      {QStringLiteral("Day1"), QStringLiteral("true")},
                                      {QStringLiteral("Day3"), QStringLiteral("true")},
                                      {QStringLiteral("TriggerMissed"), QStringLiteral("true")}}));
        auto once = std::make_unique<TriggerSchedule>();
        once->setAttributes(common({{QStringLiteral("Mode"), QStringLiteral("1")},
                                    {QStringLiteral("Date"), QStringLiteral("2024-03-05")},
                                    {QStringLiteral("Time"), QStringLiteral("07:%1:00").arg(minute)}}));
        for (auto *trigger : {static_cast<TriggerBase *>(countdown.get()), static_cast<TriggerBase *>(weekly.get()),
                              static_cast<TriggerBase *>(once.get())})
            trigger->arm(m_context);
        m_triggers.push_back(std::move(countdown));
        m_triggers.push_back(std::move(weekly));
        m_triggers.push_back(std::move(once));
    }
}

void BenchTriggers::passOverThreeThousandTriggers()
{
    int fired = 0;
    // The lambdas count fired signals through a reference to a local variable, so they are
    // disconnected after the check; otherwise a later test that fires a trigger would write to a
    // dead stack variable.
    for (const auto &trigger : m_triggers)
        connect(trigger.get(), &TriggerBase::trigger, this, [&fired] { ++fired; });
    QBENCHMARK
    {
        for (const auto &trigger : m_triggers)
            trigger->check(m_context);
    }
    QCOMPARE(fired, 0);
    for (const auto &trigger : m_triggers)
        disconnect(trigger.get(), nullptr, this, nullptr);
}

void BenchTriggers::newDayReplansWeeklyTargets()
{
    // The first pass of a day works out the targets again: the worst pass of the day.
    qint64 day = 0;
    // Every iteration moves one day further, one second after midnight, so each timed pass is the
    // first of its day.
    QBENCHMARK
    {
        const EvaluationContext context =
            EvaluationContext::at(QDateTime(QDate(2024, 3, 6).addDays(++day), QTime(0, 0, 1)), 1'000'000);
        for (const auto &trigger : m_triggers)
            trigger->check(context);
    }
}

QTEST_GUILESS_MAIN(BenchTriggers)
#include "bench_triggers.moc"
