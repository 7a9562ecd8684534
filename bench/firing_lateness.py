#!/usr/bin/env python3
"""How late the real service fires a time trigger, asleep and while its heartbeat runs.

Starts the built `VSLProSvc -f` in temporary folders with two countdown jobs (periods of
1 s and 2 s, no re-use pause) whose run-program task appends the time it starts to a file
(`/bin/sh -c "date +%s.%N >> FILE"`). A countdown's period counts from its firing, so each
firing is due one period after the one before; its lateness is the recorded start minus
the start recorded for the firing before, minus the period. The start-up of the recording
command is in both readings and drops out. The first firing of each job (due one period
after the job was loaded, which is not recorded) is left out.

Three modes, FIRINGS firings each, a fresh service each:
  asleep    nothing else: the service sleeps until the next moment a trigger is due;
  usage     a third job with a processor usage trigger that never fires: a pass on every
            heartbeat;
  client    one client on the local socket asking "Refresh" four times a second.

Prints p50, p90 and the largest lateness in milliseconds per mode. Reports figures only;
it never fails on time. Loopback only; starts and stops only what it started. Takes about
a minute with the default of 50 firings per mode.

    bench/firing_lateness.py [--service build/service/VSLProSvc] [--firings 50] [--modes asleep,usage,client]
"""

import argparse
import math
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "load"))
from load_service import connect_local, free_port, refresh  # noqa: E402

PERIODS_S = (1, 2)


def xml_text(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def countdown_job(name, seconds, record):
    args = '-c "date +%%s.%%N >> %s"' % record
    return (
        "<Job Name='%s'><Main><Enabled>true</Enabled><RunTasksInOrder>false</RunTasksInOrder></Main>"
        "<Stats><LastRun/></Stats><TriggerList><Trigger Type='Countdown'><Enabled>true</Enabled>"
        "<UnlimitedUse>true</UnlimitedUse><Seconds>%d</Seconds><ReUseTimeValue>0</ReUseTimeValue>"
        "<ReUseTimeUnit>0</ReUseTimeUnit></Trigger></TriggerList>"
        "<TaskList><Task Type='RunProgram'><Enabled>true</Enabled><UnlimitedUse>true</UnlimitedUse>"
        "<Path>/bin/sh</Path><Args>%s</Args><WDir/><RetS>0</RetS></Task></TaskList></Job>"
        % (name, seconds, xml_text(args))
    )


def usage_job():
    # Above 100 % never holds: the trigger only keeps the heartbeat going.
    return (
        "<Job Name='Watcher'><Main><Enabled>true</Enabled></Main><Stats><LastRun/></Stats><TriggerList>"
        "<Trigger Type='CpuUsage'><Enabled>true</Enabled><UnlimitedUse>true</UnlimitedUse>"
        "<ThresholdMark>100</ThresholdMark><ThresholdSide>0</ThresholdSide><TimeValue>1</TimeValue>"
        "<TimeUnit>0</TimeUnit></Trigger></TriggerList><TaskList/></Job>"
    )


def write_jobs(data, documents):
    jobs = os.path.join(data, "jobs")
    os.makedirs(jobs)
    for index, document in enumerate(documents):
        with open(os.path.join(jobs, "%04d.xml" % index), "wb") as out:
            out.write(b"\xef\xbb\xbf" + document.encode("utf-8"))


def read_starts(path):
    try:
        with open(path) as lines:
            return [float(line) for line in lines if line.strip()]
    except (OSError, ValueError):
        return []


def lateness_ms(starts, period_s):
    return [((later - earlier) - period_s) * 1000.0 for earlier, later in zip(starts[1:], starts[2:])]


class Service:
    """The service on its own temporary folders, with the job files in place before it starts."""

    def __init__(self, binary, folder, documents):
        self.data = os.path.join(folder, "data")
        self.run = os.path.join(folder, "run")
        write_jobs(self.data, documents)
        self.port = free_port()
        with open(os.path.join(self.data, "settings.xml"), "w") as settings:
            settings.write(
                "<Settings Version='1.2.0.9'>\n <BandwidthAdjustment>0</BandwidthAdjustment>\n"
                " <AllowRemoteAccess>false</AllowRemoteAccess>\n <PortTCP>%d</PortTCP>\n</Settings>\n" % self.port
            )
        env = dict(os.environ, VSLPRO_DATA_DIR=self.data, VSLPRO_RUNTIME_DIR=self.run)
        env.pop("INVOCATION_ID", None)
        self.log = open(os.path.join(folder, "service.log"), "w")
        self.process = subprocess.Popen([binary, "-f"], env=env, stdout=self.log, stderr=subprocess.STDOUT)
        self.socket_path = os.path.join(self.run, "vslpro_srv")

    def wait_ready(self, timeout=30.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError("the service ended at start-up (exit %d)" % self.process.returncode)
            with open(self.log.name) as log:
                if "Listening on local socket" in log.read():
                    return
            time.sleep(0.05)
        raise RuntimeError("the service did not listen within %d s" % timeout)

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


def poll(socket_path, stop):
    client = connect_local(socket_path)
    try:
        while not stop.is_set():
            refresh(client)
            stop.wait(0.25)
    finally:
        client.close()


def run_mode(binary, mode, firings):
    """Lateness of every measured firing, in milliseconds."""
    with tempfile.TemporaryDirectory(prefix="vsl-lateness-") as folder:
        records = [os.path.join(folder, "starts-%ds.txt" % period) for period in PERIODS_S]
        documents = [countdown_job("Countdown %ds" % p, p, r) for p, r in zip(PERIODS_S, records)]
        if mode == "usage":
            documents.append(usage_job())
        service = Service(binary, folder, documents)
        stop = threading.Event()
        poller = None
        try:
            service.wait_ready()
            if mode == "client":
                poller = threading.Thread(target=poll, args=(service.socket_path, stop), daemon=True)
                poller.start()
            # Each job's first two recorded starts give no reading.
            wanted = firings + 2 * len(PERIODS_S)
            deadline = time.monotonic() + 10 + firings * 2
            while time.monotonic() < deadline:
                if sum(len(read_starts(record)) for record in records) >= wanted:
                    break
                time.sleep(0.2)
        finally:
            stop.set()
            if poller:
                poller.join(5)
            service.stop()
        readings = []
        for period, record in zip(PERIODS_S, records):
            readings += lateness_ms(read_starts(record), period)
        return readings[: max(firings, 0)] if len(readings) > firings else readings


def percentile(values, share):
    ordered = sorted(values)
    if not ordered:
        return float("nan")
    # Nearest rank: the smallest reading that at least that share of the readings does not exceed.
    index = max(0, min(len(ordered) - 1, math.ceil(share * len(ordered)) - 1))
    return ordered[index]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter, epilog=__doc__)
    parser.add_argument("--service", default="build/service/VSLProSvc")
    parser.add_argument("--firings", type=int, default=50, help="firings measured per mode")
    parser.add_argument("--modes", default="asleep,usage,client", help="comma-separated: asleep, usage, client")
    args = parser.parse_args()

    print("%-8s %8s %10s %10s %10s" % ("mode", "firings", "p50 ms", "p90 ms", "max ms"))
    for mode in [m.strip() for m in args.modes.split(",") if m.strip()]:
        if mode not in ("asleep", "usage", "client"):
            parser.error("unknown mode: %s" % mode)
        readings = run_mode(args.service, mode, args.firings)
        print("%-8s %8d %10.1f %10.1f %10.1f" % (
            mode, len(readings), percentile(readings, 0.5), percentile(readings, 0.9),
            max(readings) if readings else float("nan")))
        sys.stdout.flush()


if __name__ == "__main__":
    main()
