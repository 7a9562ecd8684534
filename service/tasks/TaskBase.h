#pragma once

#include "base/FieldStore.h"
#include "tasks/UseRecorder.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QString>

using AttributeMap = QMap<QString, QString>;

// What every task kind shares: enabled flag, validity window, uses, the record of
// the last use, the running flag, and the whole field map of its document element.
// Every use that really starts ends with exactly one finished(int).
class TaskBase : public QObject
{
    Q_OBJECT

public:
    explicit TaskBase(QObject *parent = nullptr);
    ~TaskBase() override;

    // Replaces the field map, then loads from it.
    void setAttributes(const AttributeMap &attributes);
    // Stores the current state into the map and returns a copy.
    AttributeMap attributes();

    // alone: a Start request for this single task; runs it whatever its enabled state, window
    // or uses, counting no use. Never while the task still runs.
    void start(bool alone);
    void toggle();
    // Ends the current use early; only kinds with a running program do anything.
    virtual void stop();
    // The service is stopping: the current use ends soon, recorded as cut off and never as
    // a success. Only kinds with a running program do anything.
    virtual void interrupt() {}

    // What ended the last use before its program ended by itself.
    enum class Cutoff { None, TimeLimit, ServiceStop };
    virtual Cutoff cutoff() const { return Cutoff::None; }
    // Whether anything a use of this task started may still run, the use itself or what
    // is being ended of it; only kinds with a running program have any.
    virtual bool hasProcessesLeft() const { return false; }

    // What the next use is of and why it happens, for the record of the use.
    void setUseOrigin(const UseRecorder::Origin &origin) { m_origin = origin; }
    const UseRecorder::Origin &useOrigin() const { return m_origin; }

    // The account the task's last use acted as, when it was not the service's own; the log names it.
    virtual QString runAsAccount() const { return {}; }

    // When an alarm that this task set will wake the machine; invalid when none is set.
    virtual QDateTime wakeAlarm() const { return {}; }
    // Takes over the alarm previous set, when this task would set the same one: so that
    // replacing a job with an edited copy keeps what its wake-up task armed. False when
    // there is nothing to take over.
    virtual bool takeOverWakeAlarm(TaskBase &previous)
    {
        Q_UNUSED(previous);
        return false;
    }

    const QString &typeKey() const { return m_typeKey; }
    void setTypeKey(const QString &key) { m_typeKey = key; }
    bool isEnabled() const { return m_enabled; }
    bool isUsed() const { return m_used; }
    QDateTime lastUse() const { return m_lastUse; }
    int lastExitCode() const { return m_lastExitCode; }
    bool lastUseSuccess() const { return m_lastUseSuccess; }
    bool isRunning() const { return m_running; }
    // Changes whenever something the job list shows of the task may have changed.
    quint64 statusRevision() const { return m_statusRevision; }
    bool startedAlone() const { return m_startedAlone; }
    int usesLeft() const { return m_usesLeft; }
    // Switched off because its last use was taken; switching it on again gives the uses back.
    bool isUsedUp() const { return m_used && !m_enabled && !m_unlimitedUse && m_usesLeft <= 0; }
    // A field as the document holds it, for telling the client what the task acts on.
    QString storedField(const QString &name) const { return m_attributes.value(name); }
    bool unlimitedUse() const { return m_unlimitedUse; }
    bool inWindow() const { return m_inWindow; }
    // The recorder's id of the use that finished() reports; 0 when it was not recorded.
    quint64 endedRecord() const { return m_endedRecord; }

signals:
    void finished(int exitCode);
    // Something that the job document holds has changed.
    void modified();

protected:
    virtual void load();
    // Carries the action out; emits finished() once at its end (possibly before returning).
    virtual void execute() = 0;

    QString field(const QString &name) const { return m_attributes.value(name); }

    // For kinds: record the outcome of a use, then report it.
    void setLastUse(const QDateTime &when)
    {
        m_lastUse = when;
        ++m_statusRevision;
    }
    void setLastExitCode(int code)
    {
        m_lastExitCode = code;
        ++m_statusRevision;
    }
    void setLastUseSuccess(bool success)
    {
        m_lastUseSuccess = success;
        ++m_statusRevision;
    }
    void setRunning(bool running)
    {
        m_running = running;
        ++m_statusRevision;
    }
    // Ends the use: records how it ended, then reports it.
    void finish(int exitCode);

    // The use has really begun (after every reason to refuse it): its record opens, acting
    // as account (empty: the service's own).
    void beginRecord(const QString &account);
    void recordOutput(UseRecorder::Stream stream, const QByteArray &bytes);
    // What the kind knows of how the use ended beyond its exit code and success.
    virtual void describeEnd(UseRecorder::End &end) const { Q_UNUSED(end); }
    // For a use that ends without finish(): the task is destroyed while it runs.
    void closeRecord(UseRecorder::End end);

private:
    FieldStore m_attributes;
    QString m_typeKey;
    bool m_enabled = false;
    bool m_inWindow = true;
    QDateTime m_begin;
    QDateTime m_expire;
    bool m_unlimitedUse = false;
    int m_usesLeft = 0;
    bool m_used = false;
    QDateTime m_lastUse;
    int m_lastExitCode = 0;
    bool m_lastUseSuccess = false;
    bool m_running = false;
    quint64 m_statusRevision = 0;
    bool m_startedAlone = false;
    UseRecorder::Origin m_origin;
    // The open record of the current use; 0 when none.
    quint64 m_record = 0;
    quint64 m_endedRecord = 0;
};
