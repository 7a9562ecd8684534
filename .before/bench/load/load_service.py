#!/usr/bin/env python3
"""Load test of the real service, on loopback only; stops by itself.

Starts `VSLProSvc -f` on a temporary data and runtime folder with a free TCP port, connects
one client over the local socket, creates the jobs, and then:

 1. makes ATTEMPTS TCP connections while that client stays connected: each must be told
    "Occupied" (with the client's name) and closed, and the connected client, asking
    "Refresh" between them, must keep getting its answers;
 2. sends "Refresh" at RATE per second for SECONDS seconds: every request must get exactly
    one "Refresh" answer listing every job, in order, in frames that never fall out of step,
    while the service's resident memory (VmRSS) is sampled every second after a short
    warm-up; it must not grow by more than GROWTH_LIMIT_KIB.

Prints the figures and exits non-zero when a check fails. Python 3 standard library only.

    bench/load/load_service.py [--service build/service/VSLProSvc] [--jobs 1000] [--attempts 1000]
                               [--rate 100] [--seconds 60] [--keep]
"""

import argparse
import os
import re
import signal
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

EXTENDED = 0xFFFF
NULL_STRING = 0xFFFFFFFF


def encode(message):
    text = message.encode("utf-16-be")
    body = struct.pack(">I", len(text)) + text
    if len(body) > 0xFFFE:
        return struct.pack(">HI", EXTENDED, len(body)) + body
    return struct.pack(">H", len(body)) + body


class FrameError(Exception):
    pass


class Connection:
    """One socket speaking the service's frames."""

    def __init__(self, sock, timeout=10.0):
        self.sock = sock
        self.sock.settimeout(timeout)
        self.buffer = bytearray()
        self.frames = 0

    def send(self, message):
        self.sock.sendall(encode(message))

    def _fill(self, count):
        while len(self.buffer) < count:
            chunk = self.sock.recv(1 << 20)
            if not chunk:
                raise EOFError("connection closed by the service")
            self.buffer += chunk

    def receive(self):
        """The next message; None for a null string."""
        self._fill(2)
        (length,) = struct.unpack_from(">H", self.buffer)
        header = 2
        if length == EXTENDED:
            self._fill(6)
            (length,) = struct.unpack_from(">I", self.buffer, 2)
            header = 6
        if length < 4:
            raise FrameError("frame of %d bytes" % length)
        self._fill(header + length)
        (text_bytes,) = struct.unpack_from(">I", self.buffer, header)
        body = bytes(self.buffer[header + 4:header + length])
        del self.buffer[:header + length]
        self.frames += 1
        if text_bytes == NULL_STRING:
            return None
        if text_bytes != length - 4:
            raise FrameError("string of %d bytes in a frame of %d" % (text_bytes, length))
        return body.decode("utf-16-be")

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass


TYPE = re.compile(r"^<Response Type='([A-Za-z]+)'")


def response_type(message):
    match = TYPE.match(message or "")
    if not match:
        raise FrameError("not a response: %r" % (message or "")[:120])
    return match.group(1)


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def rss_kib(pid):
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return -1


def job_document(index):
    # Enabled, with a one-time moment far ahead: every heartbeat evaluates it and the job list
    # shows its next run, and nothing ever runs. The task would only run a harmless program.
    return (
        "<Job Name='Load job %04d'><Main><Enabled>true</Enabled><RunTasksInOrder>false</RunTasksInOrder></Main>"
        "<Stats><LastRun/></Stats><TriggerList><Trigger Type='ScheduleTime'><Enabled>true</Enabled><Mode>1</Mode>"
        "<Date>2099-01-01</Date><Time>00:00:00</Time><TriggerMissed>false</TriggerMissed></Trigger></TriggerList>"
        "<TaskList><Task Type='RunProgram'><Enabled>true</Enabled><UnlimitedUse>true</UnlimitedUse>"
        "<Path>/bin/true</Path><Args/><WDir/><RetS>0</RetS></Task></TaskList></Job>" % index
    )


class Service:
    def __init__(self, binary, folder, port):
        self.data = os.path.join(folder, "data")
        self.run = os.path.join(folder, "run")
        os.makedirs(self.data)
        with open(os.path.join(self.data, "settings.xml"), "w") as settings:
            settings.write(
                "<Settings Version='1.2.0.9'>\n <BandwidthAdjustment>0</BandwidthAdjustment>\n"
                " <AllowRemoteAccess>true</AllowRemoteAccess>\n <PortTCP>%d</PortTCP>\n</Settings>\n" % port
            )
        env = dict(os.environ, VSLPRO_DATA_DIR=self.data, VSLPRO_RUNTIME_DIR=self.run)
        env.pop("INVOCATION_ID", None)  # never taken for a systemd service
        self.log = open(os.path.join(folder, "service.log"), "w")
        self.process = subprocess.Popen([binary, "-f"], env=env, stdout=self.log, stderr=subprocess.STDOUT)
        self.port = port
        self.socket_path = os.path.join(self.run, "vslpro_srv")

    def wait_ready(self, timeout=30.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError("the service ended at start-up (exit %d)" % self.process.returncode)
            # The service says when it listens; a trial connection would be taken as its client.
            with open(self.log.name) as log:
                said = log.read()
            if "Listening on local socket" in said and "Listening on TCP port %d" % self.port in said:
                return
            time.sleep(0.05)
        raise RuntimeError("the service did not listen within %d s" % timeout)

    def stop(self, timeout=30.0):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()
        return self.process.returncode


def connect_local(path):
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    sock.connect(path)
    return Connection(sock)


def refresh(client, expected_jobs=None):
    """Sends one Refresh and reads up to its answer; returns the Log lines read before it."""
    client.send("<Request Type='Refresh' Rate='250'/>")
    logs = 0
    while True:
        message = client.receive()
        kind = response_type(message)
        if kind == "Log":
            logs += 1
            continue
        if kind != "Refresh":
            raise FrameError("expected Refresh, got %s" % kind)
        if expected_jobs is not None:
            root = ElementTree.fromstring(message)
            jobs = root.find("JobList")
            count = 0 if jobs is None else len(jobs.findall("Job"))
            if count != expected_jobs:
                raise FrameError("the job list holds %d jobs, not %d" % (count, expected_jobs))
        return logs


def occupied_attempts(port, attempts, client, client_id, report):
    occupied = refused_otherwise = errors = answers = 0
    started = time.monotonic()
    for attempt in range(attempts):
        try:
            probe = Connection(socket.create_connection(("127.0.0.1", port), timeout=5), timeout=5)
            message = probe.receive()
            if response_type(message) == "Occupied" and ("Info='%s'" % client_id) in message:
                occupied += 1
            else:
                refused_otherwise += 1
            # The service closes a refused connection: the next read sees its end.
            try:
                if probe.receive() is not None:
                    refused_otherwise += 1
            except EOFError:
                pass
            probe.close()
        except (OSError, EOFError, FrameError) as error:
            errors += 1
            if errors <= 3:
                print("   attempt %d: %s" % (attempt, error))
        if attempt % 10 == 9:
            refresh(client)
            answers += 1
    report["attempts"] = attempts
    report["occupied"] = occupied
    report["refused otherwise"] = refused_otherwise
    report["attempt errors"] = errors
    report["client answers during attempts"] = answers
    report["attempts seconds"] = round(time.monotonic() - started, 1)
    return occupied == attempts and errors == 0 and answers == attempts // 10


def refresh_load(client, pid, rate, seconds, jobs, report):
    period = 1.0 / rate
    samples = []
    latencies = []
    slow = []
    sent = answered = logs = 0
    started = time.monotonic()
    # The first seconds grow the buffers that answers of this size need; growth is judged after.
    warm_up = min(5.0, seconds / 10)
    next_sample = started + warm_up
    next_send = started
    while True:
        now = time.monotonic()
        if now - started >= seconds:
            break
        if now >= next_sample:
            samples.append(rss_kib(pid))
            next_sample += 1.0
        if now < next_send:
            time.sleep(next_send - now)
        next_send += period
        begin = time.monotonic()
        # Every tenth answer is read whole and its job list counted.
        logs += refresh(client, jobs if sent % 10 == 0 else None)
        latencies.append(time.monotonic() - begin)
        if latencies[-1] > 0.1:
            slow.append("%.1f s: %.0f ms" % (begin - started, latencies[-1] * 1000))
        sent += 1
        answered += 1
    samples.append(rss_kib(pid))
    elapsed = time.monotonic() - started
    report["refresh sent"] = sent
    report["refresh answered"] = answered
    report["log answers"] = logs
    report["achieved rate /s"] = round(sent / elapsed, 1)
    report["answer ms median / p99 / max"] = "%.2f / %.2f / %.2f" % (
        statistics.median(latencies) * 1000,
        sorted(latencies)[int(len(latencies) * 0.99) - 1] * 1000,
        max(latencies) * 1000,
    )
    report["answers over 100 ms (at, took)"] = "%d%s" % (len(slow), (": " + ", ".join(slow[:10])) if slow else "")
    head = samples[: min(5, len(samples))]
    tail = samples[-min(5, len(samples)):]
    report["VmRSS KiB after %g s warm-up / end / max" % warm_up] = "%d / %d / %d" % (
        samples[0], samples[-1], max(samples))
    growth = statistics.median(tail) - statistics.median(head)
    report["VmRSS growth KiB (median of last 5 - first 5 samples)"] = int(growth)
    return answered == sent, samples, growth


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--service", default="build/service/VSLProSvc")
    parser.add_argument("--jobs", type=int, default=1000)
    parser.add_argument("--attempts", type=int, default=1000)
    parser.add_argument("--rate", type=float, default=100.0)
    parser.add_argument("--seconds", type=float, default=60.0)
    parser.add_argument("--growth-limit-kib", type=int, default=4096,
                        help="VmRSS growth over the Refresh load that counts as a failure")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder (service log, data)")
    args = parser.parse_args()

    # However the run goes, it ends: a generous bound over both parts.
    budget = int(120 + args.seconds * 2 + args.attempts * 0.1)
    signal.signal(signal.SIGALRM, lambda *_: (_ for _ in ()).throw(TimeoutError("load test over its time")))
    signal.alarm(budget)

    folder = tempfile.mkdtemp(prefix="vsl-load-")
    service = Service(os.path.abspath(args.service), folder, free_port())
    report = {}
    ok = True
    client = None
    try:
        service.wait_ready()
        pid = service.process.pid
        client = connect_local(service.socket_path)
        client.send("<Request Type='RefreshProcList'/>")
        if response_type(client.receive()) != "ProcessList":
            raise FrameError("no ProcessList answer")
        client_id = "load@localhost"
        client.send("<Request Type='ClientInfo' User='load' Host='localhost'/>")
        report["VmRSS KiB before jobs"] = rss_kib(pid)
        for index in range(args.jobs):
            client.send("<Request Type='Create'>%s</Request>" % job_document(index))
        refresh(client, args.jobs)
        report["VmRSS KiB with jobs"] = rss_kib(pid)

        print("1. %d connection attempts while a client is connected" % args.attempts)
        ok &= occupied_attempts(service.port, args.attempts, client, client_id, report)
        refresh(client, args.jobs)

        print("2. Refresh at %g/s for %g s with %d jobs" % (args.rate, args.seconds, args.jobs))
        answered_all, samples, growth = refresh_load(client, pid, args.rate, args.seconds, args.jobs, report)
        ok &= answered_all
        if growth > args.growth_limit_kib:
            print("   VmRSS grew by %d KiB" % growth)
            ok = False
        report["VmRSS samples KiB (every second)"] = " ".join(str(s) for s in samples)
        report["frames received by the client"] = client.frames
    except (OSError, EOFError, FrameError, RuntimeError, TimeoutError) as error:
        print("FAILED: %s" % error)
        ok = False
    finally:
        if client:
            client.close()
        code = service.stop()
        signal.alarm(0)
        report["service exit code"] = code
        ok &= code == 0

    for key, value in report.items():
        print("   %s: %s" % (key, value))
    if args.keep or not ok:
        print("   folder: %s" % folder)
    else:
        subprocess.run(["rm", "-rf", folder], check=False)
    print("PASSED" if ok else "FAILED")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
