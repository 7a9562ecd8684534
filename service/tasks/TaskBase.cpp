#include "tasks/TaskBase.h"

#include "base/Clock.h"
#include "common/ValueEncoding.h"
#include "platform/UserAccount.h"

#include <pwd.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace {

QString accountName(uid_t uid)
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd *found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

// Looked up again only when the account changes, which only tests make it do.
QString serviceAccountName()
{
    static uid_t cachedUid = uid_t(-1);
    static QString cachedName;
    const uid_t uid = UserAccount::serviceUid();
    if (uid != cachedUid || cachedName.isEmpty()) {
        cachedUid = uid;
        cachedName = accountName(uid);
    }
    return cachedName;
}

} // namespace

TaskBase::TaskBase(QObject *parent) : QObject(parent) {}

TaskBase::~TaskBase()
{
    // A kind whose use outlives execute() closes its record itself; this one never ran
    // far enough to say more.
    if (m_record) {
        UseRecorder::End end;
        end.endMs = Clock::current().now().toMSecsSinceEpoch();
        end.reason = QStringLiteral("task removed");
        closeRecord(end);
    }
}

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

void TaskBase::beginRecord(const QString &account)
{
    UseRecorder *recorder = UseRecorder::installed();
    m_record = 0;
    if (!recorder)
        return;
    UseRecorder::Start start;
    start.origin = m_origin;
    start.taskKind = m_typeKey;
    start.startMs = (m_lastUse.isValid() ? m_lastUse : Clock::current().now()).toMSecsSinceEpoch();
    start.account = account.isEmpty() ? serviceAccountName() : account;
    m_record = recorder->useStarted(start);
}

void TaskBase::recordOutput(UseRecorder::Stream stream, const QByteArray &bytes)
{
    if (!m_record || bytes.isEmpty())
        return;
    if (UseRecorder *recorder = UseRecorder::installed())
        recorder->useOutput(m_record, stream, bytes);
}

void TaskBase::closeRecord(UseRecorder::End end)
{
    const quint64 record = std::exchange(m_record, 0);
    if (!record)
        return;
    m_endedRecord = record;
    if (UseRecorder *recorder = UseRecorder::installed())
        recorder->useEnded(record, end);
}

void TaskBase::finish(int exitCode)
{
    m_endedRecord = 0;
    if (m_record) {
        UseRecorder::End end;
        end.endMs = Clock::current().now().toMSecsSinceEpoch();
        end.exitCode = exitCode;
        end.success = m_lastUseSuccess;
        describeEnd(end);
        closeRecord(end);
    }
    emit modified();
    emit finished(exitCode);
}
