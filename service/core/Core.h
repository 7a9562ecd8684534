#pragma once

#include "core/InstanceLock.h"
#include "core/JobStore.h"
#include "core/ServerConfig.h"
#include "jobs/PassPlan.h"

#include <QDate>
#include <QObject>
#include <QTimer>

#include <memory>

class ConnectionServer;
class FailureWatch;
class JobRegistry;
class MetricsExporter;
class OnFailureRunner;
class ProcessSnapshot;
class RequestHandler;
class SleepWatch;
class UseHistory;
class WallClockWatch;
struct EvaluationContext;

// The object that makes the service a server: data folder, settings, job files, the
// passes that sample usage and evaluate triggers, and keeping all of it on disk.
// Every change reaches the disk within about a second (atomically), so a crash, a
// kill or a power cut loses nothing that was accepted before that.
//
// While a client is connected or a trigger watches the machine, a pass runs on every
// heartbeat. Otherwise the service sleeps until the earliest moment a trigger is due,
// and plans anew at once when the wall clock is set, the machine resumes, a client
// connects or a job changes.
class Core : public QObject
{
    Q_OBJECT

public:
    static constexpr int HeartbeatMs = 250;
    // Passes in a row that may follow at once (a countdown that ran out fires at the
    // check after, a re-use pause that ended arms anew) before the heartbeat paces them.
    static constexpr int MaxImmediatePasses = 4;
    static constexpr int SaveDelayMs = 1000;
    // After a failed save (a full disk, say), how long until the next try.
    static constexpr int SaveRetryMs = 10000;

    explicit Core(QObject *parent = nullptr);
    // When start-up succeeded: ends the programs the jobs still run (SIGTERM, SIGKILL after
    // a grace) and records them as cut off by the stop, then saves settings, jobs and
    // today's log.
    ~Core() override;

    // Before startUp; the default is DataPaths::dataFolder().
    void setDataFolder(const QString &folder) { m_dataFolder = folder; }
    QString dataFolder() const { return m_dataFolder; }
    QString runtimeFolder() const { return m_runtimeFolder; }
    // Before startUp; the default is DataPaths::runtimeFolder().
    void setRuntimeFolder(const QString &folder) { m_runtimeFolder = folder; }
    // Whether startUp waits for and samples the usage monitor (tests switch it off).
    void setPrimeMonitor(bool prime) { m_primeMonitor = prime; }
    // How long a change may wait before it is written (tests shorten it).
    void setSaveDelay(int ms) { m_saveTimer.setInterval(ms); }
    void setSaveRetryDelay(int ms) { m_retryTimer.setInterval(ms); }
    // Whether something that changed could not be written yet.
    bool hasUnsavedChanges() const { return m_settingsDirty || m_jobsDirty || m_logDirty; }
    // Whether startUp opens the listeners (tests open their own).
    void setListening(bool listen) { m_listen = listen; }
    // Before startUp; not owned. Without them only a job change or a client ends a sleep early.
    void setWallClockWatch(WallClockWatch *watch) { m_wallClockWatch = watch; }
    void setSleepWatch(SleepWatch *watch) { m_sleepWatch = watch; }

    // False when another service uses the data folder, or when a folder of the service's
    // may not be trusted (errorString() says how to fix it); nothing has been written then.
    bool startUp();
    QString errorString() const { return m_error; }
    bool isStarted() const { return m_started; }

    JobRegistry &jobRegistry() const { return *m_registry; }
    // The record of every use; closed when the data folder cannot be used.
    UseHistory &history() const { return *m_history; }
    // What the tasks record into from startUp on; tells of every use that failed (those a
    // crash interrupted among them, at startUp). Listeners connect before startUp.
    FailureWatch &failureWatch() const { return *m_failureWatch; }
    // Runs the programs jobs name for their failures.
    OnFailureRunner &onFailureRunner() const { return *m_onFailure; }
    ConnectionServer &server() const { return *m_server; }
    // Writes the metrics file the settings name.
    MetricsExporter &metrics() const { return *m_metrics; }
    // What the server's admitted requests reach (the fuzz harness feeds it directly).
    RequestHandler &requestHandler() const { return *m_handler; }
    const ServerConfig &config() const { return m_config; }
    // For requests that change settings: the change is saved like any other.
    ServerConfig &mutableConfig();

    // Writes whatever changed since the last save, now.
    void saveNow();

    // Milliseconds from the last pass to the next one as planned; -1 before the first pass.
    int nextPassDelayMs() const { return m_nextPassDelayMs; }
    // Whether the coming passes sample the usage figures.
    bool isSamplingUsage() const { return m_clientConnected || m_plan.needsUsage; }

public slots:
    // One pass: usage figures when someone looks, every enabled trigger, then the plan.
    void onTimeOut();
    // Something moved every planned instant or wants a closer watch: a pass now.
    void passNow();
    void onClientConnectedChanged(bool connected);

private slots:
    void onSettingsChanged();
    void onJobsModified();
    void onLogChanged();
    void onSaveTimer();

private:
    // Empty when the data, jobs, logs and runtime folders may be trusted; else what is wrong
    // with the first that may not, and how to fix it.
    QString checkFolders() const;
    void loadSettingsAndJobs();
    void endPrograms();
    bool saveSettings();
    // Logs the first failure of a save and the first success after failures, once each.
    void reportSave(const QString &what, bool saved, bool &failing);
    void scheduleSave();
    static void releaseFreedMemory();
    // The day files of the event log beyond the kept days go; once a day and at start-up.
    void removeExpiredLogs();
    void openHistory();
    // Each job's list entry starts with how its last recorded uses ended.
    void seedRecentUses();
    void reportInterruptedUses();
    void planNextPass(const EvaluationContext &context);

    QString m_dataFolder;
    QString m_runtimeFolder;
    bool m_primeMonitor = true;
    bool m_listen = true;
    bool m_started = false;
    bool m_folderUsable = false;
    QString m_error;
    ServerConfig m_config;
    InstanceLock m_lock;
    std::unique_ptr<JobStore> m_store;
    // Before the registry, so that it is gone after the tasks that record into it.
    std::unique_ptr<UseHistory> m_history;
    std::unique_ptr<FailureWatch> m_failureWatch;
    std::unique_ptr<JobRegistry> m_registry;
    // After the registry, so that it is gone before the jobs it looks up.
    std::unique_ptr<OnFailureRunner> m_onFailure;
    // After the registry and the history, which it reads.
    std::unique_ptr<MetricsExporter> m_metrics;
    std::unique_ptr<ProcessSnapshot> m_processes;
    std::unique_ptr<RequestHandler> m_handler;
    std::unique_ptr<ConnectionServer> m_server;
    WallClockWatch *m_wallClockWatch = nullptr;
    SleepWatch *m_sleepWatch = nullptr;
    QTimer m_timer;
    PassPlan m_plan;
    bool m_inPass = false;
    bool m_clientConnected = false;
    bool m_samplingUsage = false;
    int m_nextPassDelayMs = -1;
    int m_immediatePasses = 0;
    QTimer m_saveTimer;
    QTimer m_retryTimer;
    bool m_settingsSaveFailing = false;
    bool m_jobsSaveFailing = false;
    bool m_logSaveFailing = false;
    bool m_settingsDirty = false;
    bool m_jobsDirty = false;
    bool m_logDirty = false;
    // The day the expired log files were last removed on.
    QDate m_logsKeptFrom;
};
