#!/usr/bin/env python3
"""Holds the usage figures of `vestrelctl status --json` beside psutil's while stress-ng
loads the machine: idle, one processor busy, every processor busy, and memory taken.

A real VSLProSvc runs in the foreground on throwaway folders and a free loopback port.
Each load runs for a bounded time; psutil measures the processor over the time the
status call waits for its window, and memory when the answer has come. The machine may
be busy with other work (CI runs tests side by side), which both see alike: the bound is
loose, and every figure is printed.

Usage: status-vs-psutil.py --service PATH --ctl PATH [--tolerance POINTS]
Exit codes: 0 held, 1 a figure was off, 77 psutil or stress-ng missing (skipped).
"""

import argparse
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

try:
    import psutil
except ImportError:
    psutil = None

SKIPPED = 77
# stress-ng ends each load by itself after this, whatever happens here.
LOAD_SECONDS = 8
# Time for a load to reach its full strength before the figures are taken.
SETTLE_SECONDS = 1.0
# vestrelctl waits this long after connecting before it asks for its one-second window.
WINDOW_OPENS_AFTER = 0.4


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Service:
    def __init__(self, service_path, ctl_path, folder):
        self.ctl_path = ctl_path
        self.data = os.path.join(folder, "data")
        self.run = os.path.join(folder, "run")
        os.makedirs(self.data, mode=0o700)
        with open(os.path.join(self.data, "settings.xml"), "w", encoding="utf-8") as settings:
            settings.write('<Settings Version="1.2.0.9">\n <PortTCP>%d</PortTCP>\n</Settings>\n' % free_port())
        self.env = dict(os.environ, VSLPRO_DATA_DIR=self.data, VSLPRO_RUNTIME_DIR=self.run)
        self.env.pop("INVOCATION_ID", None)
        self.log = open(os.path.join(folder, "service.log"), "wb")
        self.process = subprocess.Popen([service_path, "-f"], env=self.env, stdin=subprocess.DEVNULL,
                                        stdout=self.log, stderr=subprocess.STDOUT)

    def wait_listening(self, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                return False
            if os.path.exists(os.path.join(self.run, "vslpro_srv")):
                return True
            time.sleep(0.05)
        return False

    def status(self):
        """Runs `vestrelctl status --json`; returns (answer, psutil's processor percent over
        the window the answer covers)."""
        ctl = subprocess.Popen([self.ctl_path, "--socket", os.path.join(self.run, "vslpro_srv"), "status", "--json"],
                               env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        # The window opens once vestrelctl has started and connected; psutil starts then too.
        time.sleep(WINDOW_OPENS_AFTER)
        psutil.cpu_percent(interval=None)
        out, err = ctl.communicate(timeout=30)
        cpu = psutil.cpu_percent(interval=None)
        if ctl.returncode != 0:
            raise RuntimeError("vestrelctl status failed (%d): %s" % (ctl.returncode, err.decode(errors="replace")))
        return json.loads(out), cpu

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=15)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


def run_load(arguments):
    if not arguments:
        return None
    return subprocess.Popen(["stress-ng", "--quiet", "--timeout", "%ds" % LOAD_SECONDS] + arguments,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def end_load(load):
    if load is None:
        return
    if load.poll() is None:
        load.send_signal(signal.SIGINT)
        try:
            load.wait(timeout=10)
        except subprocess.TimeoutExpired:
            load.kill()
            load.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--service", required=True)
    parser.add_argument("--ctl", required=True)
    parser.add_argument("--tolerance", type=float, default=20.0, help="points either way for the processor")
    parser.add_argument("--memory-tolerance", type=float, default=10.0, help="points either way for memory")
    args = parser.parse_args()

    if psutil is None or shutil.which("stress-ng") is None:
        print("skipped: needs python3-psutil and stress-ng (scripts/deps installs them)")
        return SKIPPED

    cores = os.cpu_count() or 1
    loads = [
        ("idle", []),
        ("one processor busy", ["--cpu", "1"]),
        ("every processor busy", ["--cpu", str(cores)]),
        ("a tenth of the memory taken", ["--vm", "1", "--vm-bytes", "10%", "--vm-keep"]),
    ]
    failures = []
    with tempfile.TemporaryDirectory(prefix="vsl-status-") as folder:
        service = Service(args.service, args.ctl, folder)
        try:
            if not service.wait_listening(20):
                with open(os.path.join(folder, "service.log"), "rb") as log:
                    print(log.read().decode(errors="replace"))
                print("the service did not start")
                return 1
            print("%-28s %9s %9s %9s %9s %8s" % ("load", "cpu", "psutil", "memory", "psutil", "window"))
            for name, arguments in loads:
                load = run_load(arguments)
                try:
                    time.sleep(SETTLE_SECONDS)
                    answer, psutil_cpu = service.status()
                    psutil_memory = psutil.virtual_memory().percent
                finally:
                    end_load(load)
                cpu = answer["usage"]["processor"]
                memory = answer["usage"]["memory"]
                print("%-28s %8s%% %8.1f%% %8s%% %8.1f%% %7ss" % (name, cpu["percent"], psutil_cpu, memory["percent"],
                                                                   psutil_memory, cpu["window_s"]))
                if cpu["percent"] is None or abs(cpu["percent"] - psutil_cpu) > args.tolerance:
                    failures.append("%s: processor %s %% where psutil says %.1f %%" % (name, cpu["percent"],
                                                                                       psutil_cpu))
                if memory["percent"] is None or abs(memory["percent"] - psutil_memory) > args.memory_tolerance:
                    failures.append("%s: memory %s %% where psutil says %.1f %%" % (name, memory["percent"],
                                                                                    psutil_memory))
                window = cpu["window_s"]
                if window is None or not 0.5 <= window <= 2.0 or not cpu["time"]:
                    failures.append("%s: the figure does not state a window of about a second: %r" % (name, cpu))
        finally:
            service.stop()
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
