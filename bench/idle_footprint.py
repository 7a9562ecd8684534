#!/usr/bin/env python3
"""What the real service costs while it waits, beside `cron -f` on the same machine.

Starts the built `VSLProSvc -f` in temporary folders with 0, 20 and 1,000 jobs (each a
countdown and a weekly schedule with three run-program tasks, none due during the run) and
reports for each: processor share over SECONDS (time on the CPU from /proc/PID/task/*/schedstat),
wake-ups per second (context switches of all its threads), resident and anonymous memory,
and start-up time (start to "Listening on"). Then, with 1,000 jobs, the share while one
client sends "Refresh" four times a second. `cron -f` (when installed; it needs root) is
measured over the same kind of window. Loopback only; starts and stops only what it started.

    bench/idle_footprint.py [--service build-rel/service/VSLProSvc] [--seconds 60]

Shorter windows (--seconds 10) give rougher figures of the same kind; the figures in a report
are from 60 s windows.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "load"))
from load_service import Service, connect_local, free_port, refresh  # noqa: E402


def job_document(index):
    tasks = "".join(
        "<Task Type='RunProgram'><Enabled>true</Enabled><UnlimitedUse>true</UnlimitedUse>"
        "<Path>/bin/true</Path><Args/><WDir/><RetS>0</RetS></Task>"
        for _ in range(3)
    )
    return (
        "<Job Name='Idle job %04d'><Main><Enabled>true</Enabled><RunTasksInOrder>true</RunTasksInOrder></Main>"
        "<Stats><LastRun/></Stats><TriggerList>"
        "<Trigger Type='Countdown'><Enabled>true</Enabled><UnlimitedUse>true</UnlimitedUse><Hours>5</Hours></Trigger>"
        "<Trigger Type='ScheduleTime'><Enabled>true</Enabled><UnlimitedUse>true</UnlimitedUse><Mode>0</Mode>"
        "<Time>03:00:00</Time><Day1>true</Day1></Trigger>"
        "</TriggerList><TaskList>%s</TaskList></Job>" % (index, tasks)
    )


def threads(pid):
    try:
        return os.listdir("/proc/%d/task" % pid)
    except OSError:
        return []


def cpu_ns(pid):
    total = 0
    for tid in threads(pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as stat:
                total += int(stat.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return total


def switches(pid):
    total = 0
    for tid in threads(pid):
        try:
            with open("/proc/%d/task/%s/status" % (pid, tid)) as status:
                for line in status:
                    if line.startswith(("voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:")):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def memory_kib(pid):
    figures = {}
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            key = line.split(":")[0]
            if key in ("VmRSS", "RssAnon"):
                figures[key] = int(line.split()[1])
    return figures.get("VmRSS", 0), figures.get("RssAnon", 0)


def measure(pid, seconds, during=None):
    """Processor share (% of one core) and wake-ups per second over the window."""
    ns0, sw0, t0 = cpu_ns(pid), switches(pid), time.monotonic()
    if during:
        during(seconds)
    else:
        time.sleep(seconds)
    ns1, sw1, t1 = cpu_ns(pid), switches(pid), time.monotonic()
    elapsed = t1 - t0
    return 100.0 * (ns1 - ns0) / 1e9 / elapsed, (sw1 - sw0) / elapsed


class ServiceWithJobs(Service):
    """The load script's service (its waiting and stopping), started on job files written first."""

    def __init__(self, binary, folder, port, jobs):
        self.data = os.path.join(folder, "data")
        self.run = os.path.join(folder, "run")
        os.makedirs(os.path.join(self.data, "jobs"))
        for index in range(jobs):
            with open(os.path.join(self.data, "jobs", "%04d.xml" % index), "w") as job:
                job.write(job_document(index) + "\n")
        with open(os.path.join(self.data, "settings.xml"), "w") as settings:
            settings.write("<Settings Version='1.2.0.9'>\n <PortTCP>%d</PortTCP>\n</Settings>\n" % port)
        env = dict(os.environ, VSLPRO_DATA_DIR=self.data, VSLPRO_RUNTIME_DIR=self.run)
        env.pop("INVOCATION_ID", None)  # never taken for a systemd service
        self.log = open(os.path.join(folder, "service.log"), "w")
        self.started = time.monotonic()
        self.process = subprocess.Popen([binary, "-f"], env=env, stdout=self.log, stderr=subprocess.STDOUT)
        self.port = port
        self.socket_path = os.path.join(self.run, "vslpro_srv")


def start_service(binary, jobs):
    folder = tempfile.mkdtemp(prefix="vsl-idle-")
    service = ServiceWithJobs(binary, folder, free_port(), jobs)
    started = service.started
    service.wait_ready()
    return service, folder, (time.monotonic() - started) * 1000.0


def refresher(client, jobs, rate):
    def run(seconds):
        deadline = time.monotonic() + seconds
        next_at = time.monotonic()
        while time.monotonic() < deadline:
            refresh(client, jobs)
            next_at += 1.0 / rate
            time.sleep(max(0.0, next_at - time.monotonic()))
    return run


def row(name, share, wakeups, rss=None, anon=None, startup=None):
    memory = "%6.1f MB (anon %4.1f MB)" % (rss / 1024.0, anon / 1024.0) if rss is not None else " " * 24
    start = "%6.0f ms" % startup if startup is not None else " " * 9
    print("| %-44s | %7.3f %% | %6.2f/s | %s | %s |" % (name, share, wakeups, memory, start), flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--service", default="build-rel/service/VSLProSvc")
    parser.add_argument("--seconds", type=float, default=60.0)
    parser.add_argument("--settle", type=float, default=3.0, help="seconds after start-up before measuring")
    args = parser.parse_args()
    if not os.access(args.service, os.X_OK):
        sys.exit("build %s first" % args.service)

    print("| state | CPU share | wake-ups | resident memory | start-up |")
    print("|---|---|---|---|---|")
    cron = shutil.which("cron")
    if cron and os.geteuid() == 0:
        process = subprocess.Popen([cron, "-f"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(args.settle)
            if process.poll() is None:
                share, wakeups = measure(process.pid, args.seconds)
                rss, anon = memory_kib(process.pid)
                row("cron -f, idle", share, wakeups, rss, anon)
            else:
                print("| cron -f did not stay up (another cron running?) | | | | |")
        finally:
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                process.wait()
    else:
        print("| cron -f not measured (needs cron installed and root) | | | | |")

    for jobs in (0, 20, 1000):
        service, folder, startup = start_service(args.service, jobs)
        try:
            pid = service.process.pid
            time.sleep(args.settle)
            share, wakeups = measure(pid, args.seconds)
            rss, anon = memory_kib(pid)
            row("service idle, %d jobs, no client" % jobs, share, wakeups, rss, anon, startup)
            if jobs == 1000:
                client = connect_local(service.socket_path)
                client.send("<Request Type='ClientInfo' User='bench' Host='localhost'/>")
                refresh(client, jobs)
                share, wakeups = measure(pid, args.seconds, refresher(client, jobs, 4.0))
                rss, anon = memory_kib(pid)
                row("service, 1000 jobs, client Refresh 4x/s", share, wakeups, rss, anon)
                client.close()
        finally:
            service.stop()
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
