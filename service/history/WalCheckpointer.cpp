#include "history/WalCheckpointer.h"

#include <QFile>

#include <sqlite3.h>

#include <chrono>

WalCheckpointer::~WalCheckpointer()
{
    detach();
}

void WalCheckpointer::attach(sqlite3 *writer, const QString &file)
{
    detach();
    // The thread has a connection of its own, which a single-threaded SQLite does not allow.
    if (!writer || sqlite3_threadsafe() == 0)
        return;
    m_writer = writer;
    sqlite3_exec(writer, "PRAGMA wal_autocheckpoint=0", nullptr, nullptr, nullptr);
    sqlite3_wal_hook(writer, &WalCheckpointer::onCommit, this);
    m_stop = false;
    m_wanted = false;
    m_committed = false;
    m_thread = std::thread(&WalCheckpointer::run, this, QFile::encodeName(file));
}

void WalCheckpointer::detach()
{
    if (m_thread.joinable()) {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    if (m_writer) {
        // A writer that stays open checkpoints on its own again, as SQLite does by default.
        sqlite3_wal_autocheckpoint(m_writer, SqliteAutoCheckpointPages);
        m_writer = nullptr;
    }
}

int WalCheckpointer::onCommit(void *self, sqlite3 *db, const char *name, int pages)
{
    // Called on the writer's thread after its commit released the write lock.
    auto *checkpointer = static_cast<WalCheckpointer *>(self);
    if (pages >= checkpointer->m_fallbackPages) {
        // Passive: when the thread is at it right now, this returns at once and the next
        // commit tries again.
        if (sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) == SQLITE_OK)
            ++checkpointer->m_writerCheckpoints;
        return SQLITE_OK;
    }
    const bool wanted = pages >= checkpointer->m_wakePages;
    // The lock is taken only when the thread is to learn something new: the first commit
    // after a checkpoint, or a log grown long.
    if (wanted || !checkpointer->m_committed.load()) {
        {
            const std::lock_guard<std::mutex> lock(checkpointer->m_mutex);
            checkpointer->m_committed = true;
            checkpointer->m_wanted = checkpointer->m_wanted || wanted;
        }
        checkpointer->m_wake.notify_one();
    }
    return SQLITE_OK;
}

void WalCheckpointer::run(QByteArray file)
{
    sqlite3 *db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file.constData(), &db, flags, nullptr) != SQLITE_OK) {
        // The writer's own checkpoints past the fallback length keep the log bounded.
        sqlite3_close_v2(db);
        return;
    }
    // Only this thread waits for a lock, never the writer.
    sqlite3_busy_timeout(db, 1000);
    // A connection learns that its database keeps a log when it first reads it; until then
    // it has nothing to checkpoint.
    sqlite3_exec(db, "PRAGMA journal_mode", nullptr, nullptr, nullptr);
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop) {
        // Idle, it sleeps until something is committed; then it lets the commits of an
        // interval gather (unless the log grows long first) and checkpoints them at once.
        m_wake.wait(lock, [this] { return m_stop || m_committed; });
        m_wake.wait_for(lock, std::chrono::milliseconds(m_intervalMs), [this] { return m_stop || m_wanted; });
        if (m_stop)
            break;
        m_wanted = false;
        m_committed = false;
        if (m_paused)
            continue;
        lock.unlock();
        int logPages = 0;
        if (sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logPages, nullptr) == SQLITE_OK &&
            logPages > 0)
            ++m_threadCheckpoints;
        lock.lock();
    }
    lock.unlock();
    sqlite3_close_v2(db);
}
