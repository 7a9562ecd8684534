"""A throwaway desktop for the real client: a virtual X screen (Xvfb), a private D-Bus
session bus with the accessibility bus behind it, and a home, configuration and runtime
folder of its own. Every wait is bounded; everything started here is ended here, by the
process ids it was started with.

Import this before pyatspi: the accessibility library reads the session bus address once,
when it is loaded.
"""

import os
import signal
import subprocess
import time

CLIENT_CONFIG = "Lumenfold/Vestrel Pro - Client.conf"


class DesktopError(RuntimeError):
    pass


def wait_for(what, predicate, timeout, interval=0.1):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise DesktopError("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(interval)


class Desktop:
    def __init__(self, root, size="1280x800"):
        self.root = root
        self.size = size
        self.processes = []
        self.env = {}

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        for folder in ("home", "config", "data", "xdg"):
            os.makedirs(os.path.join(self.root, folder), mode=0o700, exist_ok=True)
        env = {
            "HOME": os.path.join(self.root, "home"),
            "XDG_CONFIG_HOME": os.path.join(self.root, "config"),
            "XDG_DATA_HOME": os.path.join(self.root, "data"),
            "XDG_RUNTIME_DIR": os.path.join(self.root, "xdg"),
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
            "LANG": "C.UTF-8",
            "LANGUAGE": "",
            "LC_ALL": "C.UTF-8",
            "TZ": os.environ.get("TZ", "UTC"),
        }
        for name in ("WAYLAND_DISPLAY", "DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER"):
            os.environ.pop(name, None)
        os.environ.update(env)

        # The screen: Xvfb picks a free display number and writes it to the pipe.
        read_end, write_end = os.pipe()
        xvfb = self.launch(["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.size + "x24",
                            "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,))
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 15
        while not number.endswith(b"\n") and time.monotonic() < deadline and xvfb.poll() is None:
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip():
            raise DesktopError("Xvfb did not start: " + self._output(xvfb))
        env["DISPLAY"] = ":" + number.decode().strip()

        # The session bus; the accessibility bus is started on demand from it, as on a desktop.
        bus = os.path.join(self.root, "xdg", "bus")
        os.environ["DISPLAY"] = env["DISPLAY"]
        self.launch(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + bus])
        wait_for("the session bus", lambda: os.path.exists(bus), 10)
        env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + bus
        os.environ.update(env)
        self.env = env

    def launch(self, argv, **kwargs):
        log = open(os.path.join(self.root, os.path.basename(argv[0]) + ".log"), "ab")
        # Its own process group: whatever it starts in turn (the accessibility bus) ends with it.
        process = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                   start_new_session=True, **kwargs)
        process.log_path = log.name
        self.processes.append(process)
        return process

    @staticmethod
    def _output(process):
        try:
            with open(process.log_path, "rb") as log:
                return log.read().decode(errors="replace")[-2000:]
        except OSError:
            return ""

    def write_client_config(self, text):
        path = os.path.join(self.root, "config", CLIENT_CONFIG)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as config:
            config.write(text)

    def start_client(self, program, runtime_dir):
        """The client, pointed at the service whose local socket is in runtime_dir."""
        os.environ["VSLPRO_RUNTIME_DIR"] = runtime_dir
        return self.launch([program])

    def client_output(self, process):
        return self._output(process)

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is not None:
                continue
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except ProcessLookupError:
                continue
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait(10)
        # Children that a bus activated live in the bus's group after it has ended.
        for process in self.processes:
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass
        self.processes = []
