#include "tasks/TaskBase.h"

#include "base/Clock.h"
#include "common/ValueEncoding.h"

TaskBase::TaskBase(QObject *parent) : QObject(parent) {}

TaskBase::~TaskBase() = default;

void TaskBase::setAttributes(const AttributeMap &attributes)
{
    // Kept flat and with shared texts: thousands of jobs repeat the same few fields.
    m_attributes = FieldStore(attributes);
    load();
}

AttributeMap TaskBase::attributes()
{
    m_attributes.insert(QStringLiteral("Enabled"), ValueEncoding::writeBool(m_enabled));
    if (m_used) {
        m_attributes.insert(QStringLiteral("LastUse"), ValueEncoding::writeDateTime(m_lastUse));
        m_attributes.insert(QStringLiteral("LastExitCode"), ValueEncoding::writeInt(m_lastExitCode));
        m_attributes.insert(QStringLiteral("LastUseSuccess"), ValueEncoding::writeBool(m_lastUseSuccess));
        m_attributes.insert(QStringLiteral("NumUsesLeft"), ValueEncoding::writeInt(m_usesLeft));
    }
    if (!m_begin.isValid())
        m_attributes.remove(QStringLiteral("Begin"));
    if (!m_expire.isValid())
        m_attributes.remove(QStringLiteral("Expire"));
    return m_attributes.toMap();
}

void TaskBase::load()
{
    ++m_statusRevision;
    m_lastExitCode = 0;
    m_inWindow = true;
    m_running = false;
    m_startedAlone = false;
    m_enabled = ValueEncoding::readBool(field(QStringLiteral("Enabled")));
    m_lastUseSuccess = ValueEncoding::readBool(field(QStringLiteral("LastUseSuccess")));
    m_lastExitCode = ValueEncoding::readInt(field(QStringLiteral("LastExitCode")));
    m_begin = ValueEncoding::readDateTime(field(QStringLiteral("Begin")));
    m_expire = ValueEncoding::readDateTime(field(QStringLiteral("Expire")));
    m_lastUse = ValueEncoding::readDateTime(field(QStringLiteral("LastUse")));
    m_used = m_lastUse.isValid();
    m_unlimitedUse = ValueEncoding::readBool(field(QStringLiteral("UnlimitedUse")));
    m_usesLeft = ValueEncoding::readInt(field(QStringLiteral("NumUsesLeft")));
    if (m_usesLeft < 0)
        m_usesLeft = ValueEncoding::readInt(field(QStringLiteral("NumUsesSet")));
}

void TaskBase::start(bool alone)
{
    if (alone) {
        // A use still under way keeps its own way of ending: a second program beside it
        // is never started, and marking it alone would cut the job's run short.
        if (m_running)
            return;
        m_startedAlone = true;
        m_used = true;
        ++m_statusRevision;
        // Saved as under way at once, so that a service that dies during the use never
        // shows the outcome of the use before.
        emit modified();
        execute();
        return;
    }

    m_startedAlone = false;
    const QDateTime now = Clock::current().now();
    // Judged afresh at every start, so a wall clock set back makes the task valid again.
    m_inWindow = true;
    if (m_begin.isValid())
        m_inWindow = m_begin < now;
    if (m_expire.isValid())
        m_inWindow = m_inWindow && now < m_expire;
    if (!m_inWindow || !m_enabled)
        return;

    // Never below 0: a negative count in the document means "take NumUsesSet" and would
    // hand a task whose uses ran out its full count again at the next start of the service.
    if (!m_unlimitedUse)
        m_usesLeft = m_usesLeft > 0 ? m_usesLeft - 1 : 0;
    m_used = true;
    ++m_statusRevision;
    if (m_usesLeft <= 0 && !m_unlimitedUse) {
        m_enabled = false;
        m_attributes.insert(QStringLiteral("Enabled"), ValueEncoding::writeBool(false));
    }
    emit modified();
    if (m_running)
        return;
    execute();
}

void TaskBase::toggle()
{
    m_enabled = !m_enabled;
    ++m_statusRevision;
    m_usesLeft = m_unlimitedUse ? 1 : ValueEncoding::readInt(field(QStringLiteral("NumUsesSet")));
    emit modified();
}

void TaskBase::stop() {}

void TaskBase::finish(int exitCode)
{
    emit modified();
    emit finished(exitCode);
}
