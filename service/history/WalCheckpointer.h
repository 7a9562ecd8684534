#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

struct sqlite3;

// Copies what a database's write-ahead log holds back into the database, on a thread of
// its own with a connection of its own, so that the writer on the event loop never waits
// for it. Left to SQLite, this happens inside a commit now and then (and syncs the disk
// twice), which costs that commit a hundred times what a commit costs.
//
// The writer's connection is attached: its automatic checkpoints are switched off, and
// after each commit the log's length decides. Past wakePages the thread is asked for a
// checkpoint at once; otherwise it makes one an interval after a commit, taking in what
// was committed meanwhile. With nothing committed, the thread sleeps without a timer.
// Should the thread fall behind regardless, the log past fallbackPages is checkpointed by
// the writer itself, so that it never grows without bound. Only passive checkpoints are
// made: they never take the writer's lock, so a commit never waits for one.
class WalCheckpointer
{
public:
    // What SQLite's automatic checkpoint lets the log reach.
    static constexpr int SqliteAutoCheckpointPages = 1000;
    static constexpr int DefaultWakePages = SqliteAutoCheckpointPages;
    // 64 MiB of 4 KiB pages.
    static constexpr int DefaultFallbackPages = 16384;
    static constexpr int DefaultIntervalMs = 5000;

    WalCheckpointer() = default;
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer &) = delete;
    WalCheckpointer &operator=(const WalCheckpointer &) = delete;

    // Takes over the checkpoints of writer, the connection to file, and starts the thread.
    // Without a thread-safe SQLite, the writer keeps its automatic checkpoints.
    void attach(sqlite3 *writer, const QString &file);
    // Stops and joins the thread, and lets go of the writer (which makes its own automatic
    // checkpoints again); before it is closed, and before its file is moved.
    void detach();
    bool isRunning() const { return m_thread.joinable(); }

    // For tests: log lengths in pages, and the interval. Take effect at the next attach().
    void setThresholds(int wakePages, int fallbackPages)
    {
        m_wakePages = wakePages;
        m_fallbackPages = fallbackPages;
    }
    void setIntervalMs(int ms) { m_intervalMs = ms; }
    // For tests: the thread makes no checkpoints (as one that fell behind).
    void setThreadPaused(bool paused) { m_paused = paused; }

    // Checkpoints made by the thread and by the writer since the start.
    qint64 threadCheckpoints() const { return m_threadCheckpoints; }
    qint64 writerCheckpoints() const { return m_writerCheckpoints; }

private:
    static int onCommit(void *self, sqlite3 *db, const char *name, int pages);
    void run(QByteArray file);

    sqlite3 *m_writer = nullptr;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    // Under m_mutex; m_committed is also read without it, by the writer.
    bool m_stop = false;
    bool m_wanted = false;
    std::atomic<bool> m_committed = false;
    std::atomic<bool> m_paused = false;
    std::atomic<qint64> m_threadCheckpoints = 0;
    std::atomic<qint64> m_writerCheckpoints = 0;
    int m_wakePages = DefaultWakePages;
    int m_fallbackPages = DefaultFallbackPages;
    int m_intervalMs = DefaultIntervalMs;
};
