#pragma once

#include <QList>
#include <QtGlobal>

#include <optional>

// What /proc/[pid]/stat tells about one process: its place in the tree, its group and
// session, and when it started. The start time tells a process from a later one that
// got the same number.
struct ProcessStat
{
    qint64 pid = 0;
    qint64 ppid = 0;
    qint64 pgid = 0;
    qint64 sid = 0;
    // Clock ticks after boot.
    quint64 startTime = 0;
    char state = '?';

    bool isZombie() const { return state == 'Z' || state == 'X'; }

    // Directory names of /proc that are process ids: decimal digits, no leading zero, within
    // the range of pid_t. Everything else there ("self", "sys", a fixture's junk) is not.
    static bool pidFromName(const char *name, qint64 &pid);

    static std::optional<ProcessStat> read(qint64 pid);
    // One read of a small /proc file into buffer: the bytes read, or -1. /proc hands out a
    // file like stat or comm whole in one read.
    static qsizetype readSmallFile(const char *path, char *buffer, qsizetype size);
    // Every process there is, in no particular order.
    static QList<ProcessStat> all();
    // Parses the text of a stat file; nothing when it is not one.
    static std::optional<ProcessStat> parse(qint64 pid, const char *text, qsizetype size);

    // Sends signal to pid only while pid is still the process that started at startTime.
    // Never to the service itself, to pid 1 or to anything that is not one process id.
    static bool signalExactly(qint64 pid, quint64 startTime, int signal);

    // The order in which to ask processes of one use to end: the program first, then
    // every process before what it started (fewer forebears among them first, then by
    // start). A shell that sees its child die before its own signal arrives ends as if
    // nothing had happened - a bare "wait" then gives 0 - and never runs its trap, so the
    // status it leaves would depend on which of two signals happened to come first.
    static QList<ProcessStat> endingOrder(QList<ProcessStat> processes, qint64 program);
    // signalExactly for each, in endingOrder.
    static void signalInOrder(const QList<ProcessStat> &processes, qint64 program, int signal);
};
