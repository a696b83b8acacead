"""An X server (Xvfb) with a window manager (openbox) for driving the toolkit's real programs
through xdotool, and a reader of what a program prints. Shared by the display tests.

Two things made such tests fail on a busy machine, and both are handled here, once:
- The display number. Guessing a free one from the lock files races with every X server
  started meanwhile (the other display tests of a parallel run, other work trees): two
  servers pick the same number, one fails, and its test talks to the other's server until
  that one ends. Xvfb picks the number itself here (-displayfd), taking its lock atomically,
  and names it once it accepts connections.
- Readiness of the window manager. It is ready once the root window names its check window
  and that window names itself (_NET_SUPPORTING_WM_CHECK); on a loaded machine that takes
  far longer than on an idle one, so the wait is long, and a window manager (or server) that
  died is reported at once with what it printed.
"""

import os
import queue
import re
import subprocess
import tempfile
import threading
import time

BIN_DIR = os.environ.get("VCX_BIN_DIR", os.path.dirname(os.path.abspath(__file__)))
SHOTS = os.environ.get("TOOLKIT_SCREENSHOT_DIR") or tempfile.mkdtemp(prefix="toolkit-shots-")
os.makedirs(SHOTS, exist_ok=True)
# How long the server and the window manager may take to come up on a loaded machine.
STARTUP_TIMEOUT = float(os.environ.get("VCX_X_STARTUP_TIMEOUT", "90"))
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


class Output:
    """The program's lines, read on a thread; waits look only at lines not yet consumed."""

    def __init__(self, stream):
        self.lines = []
        self.cursor = 0
        self.arrived = queue.Queue()
        threading.Thread(target=self._read, args=(stream,), daemon=True).start()

    def _read(self, stream):
        for raw in stream:
            self.arrived.put(raw.decode("utf-8", "replace").rstrip("\n"))

    def _drain(self, timeout):
        try:
            self.lines.append(self.arrived.get(timeout=timeout))
        except queue.Empty:
            pass

    def wait(self, pattern, timeout=10.0):
        deadline = time.monotonic() + timeout
        regex = re.compile(pattern)
        while True:
            for index in range(self.cursor, len(self.lines)):
                match = regex.search(self.lines[index])
                if match:
                    self.cursor = index + 1
                    return match
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                return None
            self._drain(min(remaining, 0.2))

    def seen(self, pattern):
        """Whether a line read so far matches, wherever the cursor stands."""
        regex = re.compile(pattern)
        while not self.arrived.empty():
            self._drain(0)
        return any(regex.search(line) for line in self.lines)

    def eventually(self, pattern, timeout=10.0):
        """Whether a line matches, among those read so far or arriving within the timeout
        (for events that come at their own time)."""
        return self.seen(pattern) or self.wait(pattern, timeout) is not None

    def settle(self, quiet=0.4):
        """Reads until nothing arrives for `quiet` seconds."""
        while True:
            try:
                self.lines.append(self.arrived.get(timeout=quiet))
            except queue.Empty:
                return

    def count(self, pattern):
        regex = re.compile(pattern)
        return sum(1 for line in self.lines if regex.search(line))

    def rects(self):
        """The demo's "rect NAME LEFT TOP RIGHT BOTTOM" lines (layout units), by name."""
        found = {}
        self.settle()
        for line in self.lines:
            parts = line.split()
            if parts and parts[0] == "rect":
                found[parts[1]] = tuple(int(v) for v in parts[2:6])
        return found


class Session:
    """Xvfb of the given size and resources, openbox on it; ends both (and every program
    started through it) when left."""

    def __init__(self, size="1280x800", resources=None):
        self.size = size
        self.resources = resources
        self.procs = []
        self.logs = []
        self.display = None
        self.env = dict(os.environ)

    def __enter__(self):
        try:
            self._start_server()
            self._start_window_manager()
            if self.resources:
                # What xrdb would load: the root window's RESOURCE_MANAGER. Set while openbox
                # holds the server, so it outlives any client that comes and goes.
                subprocess.run(["xprop", "-root", "-f", "RESOURCE_MANAGER", "8s", "-set",
                                "RESOURCE_MANAGER", self.resources], env=self.env, check=True)
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        for proc in reversed(self.procs):
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        self.procs = []
        for name in self.logs:
            try:
                os.unlink(name)
            except OSError:
                pass
        self.logs = []
        return False

    def _log(self, name):
        log = tempfile.NamedTemporaryFile(prefix=f"vcx-{name}-", suffix=".log", delete=False)
        self.logs.append(log.name)
        return log

    @staticmethod
    def _tail(log):
        with open(log, errors="replace") as text:
            return text.read()[-2000:].strip()

    def _start_server(self):
        read_end, write_end = os.pipe()
        log = self._log("xvfb")
        try:
            server = self.start(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                 f"{self.size}x24", "-nolisten", "tcp", "-noreset"],
                                env=os.environ, pass_fds=(write_end,), stdin=subprocess.DEVNULL,
                                stdout=log, stderr=log)
        finally:
            os.close(write_end)
            log.close()
        # Xvfb writes the number and a line break once it listens; the pipe ends early
        # only when it died.
        number = b""
        deadline = time.monotonic() + STARTUP_TIMEOUT
        try:
            os.set_blocking(read_end, False)
            while not number.endswith(b"\n"):
                if server.poll() is not None:
                    raise RuntimeError(f"Xvfb ended with {server.returncode}: {self._tail(log.name)}")
                if time.monotonic() > deadline:
                    raise RuntimeError(f"Xvfb named no display within {STARTUP_TIMEOUT:.0f} s")
                try:
                    number += os.read(read_end, 32)
                except BlockingIOError:
                    time.sleep(0.05)
        finally:
            os.close(read_end)
        self.display = int(number)
        self.env = dict(os.environ, DISPLAY=f":{self.display}", LANG="C.UTF-8")
        self.env.pop("SDL_VIDEODRIVER", None)
        self.env.pop("WAYLAND_DISPLAY", None)

    def _start_window_manager(self):
        log = self._log("openbox")
        try:
            manager = self.start(["openbox", "--sm-disable"], stdin=subprocess.DEVNULL, stdout=log,
                                 stderr=log)
        finally:
            log.close()
        deadline = time.monotonic() + STARTUP_TIMEOUT
        while not self._window_manager_ready():
            if manager.poll() is not None:
                raise RuntimeError(f"openbox ended with {manager.returncode}: {self._tail(log.name)}")
            if time.monotonic() > deadline:
                raise RuntimeError(f"openbox was not ready within {STARTUP_TIMEOUT:.0f} s")
            time.sleep(0.2)

    def _window_manager_ready(self):
        check_window = self._check_window("-root")
        return check_window is not None and self._check_window("-id", check_window) == check_window

    def _check_window(self, *target):
        try:
            done = subprocess.run(["xprop", *target, "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                  capture_output=True, text=True, timeout=30)
        except subprocess.TimeoutExpired:
            return None
        marker = "window id # "
        if done.returncode != 0 or marker not in done.stdout:
            return None
        return done.stdout.split(marker, 1)[1].split()[0].strip(",")

    def start(self, argv, **kwargs):
        proc = subprocess.Popen(argv, env=kwargs.pop("env", self.env), **kwargs)
        self.procs.append(proc)
        return proc

    def program(self, argv, env=None):
        """Starts a program printing on standard output; returns it and its Output."""
        proc = self.start(argv, stdout=subprocess.PIPE, env=dict(self.env, **(env or {})))
        return proc, Output(proc.stdout)

    def open_window(self, argv, title):
        """Starts a toolkit program and waits for its window: (program, output, window,
        geometry)."""
        proc, out = self.program(argv)
        check(out.wait(r"^notify windowinit", 20) is not None, f"{title}: the window opens")
        window = self.find_window(proc.pid, title)
        return proc, out, window, self.geometry(window)

    def close_window(self, proc, out, window):
        """Ends a toolkit program with Escape in its window."""
        self.xdo("windowactivate", "--sync", window)
        self.xdo("key", "Escape")
        out.wait(r"^destroy$", 10)
        proc.wait(timeout=10)

    def xdo(self, *args):
        done = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True, timeout=15)
        if done.returncode != 0:
            print("xdotool " + " ".join(args) + ": " + done.stderr.strip(), flush=True)
        return done.stdout.strip()

    def find_window(self, pid, title):
        """The program's visible window with the title, once it stays the same one."""
        deadline = time.monotonic() + 60
        last = None
        while time.monotonic() < deadline:
            found = self.xdo("search", "--pid", str(pid), "--onlyvisible", "--name", f"^{title}$").split()
            current = found[-1] if found else None
            if current and current == last and "Position:" in self.xdo("getwindowgeometry", current):
                return current
            last = current
            time.sleep(0.3)
        raise RuntimeError(f"no window '{title}'")

    def geometry(self, window):
        """(x, y, width, height) of a window, once the window manager has stopped moving it."""
        last = None
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            text = self.xdo("getwindowgeometry", window)
            x, y = re.search(r"Position: (-?\d+),(-?\d+)", text).groups()
            w, h = re.search(r"Geometry: (\d+)x(\d+)", text).groups()
            now = (int(x), int(y), int(w), int(h))
            if now == last:
                return now
            last = now
            time.sleep(0.3)
        return last

    def shot(self, name, window=None, margin=8):
        """A picture of the screen, or of a window and a margin around it."""
        argv = ["import", "-window", "root"]
        if window:
            x, y, w, h = self.geometry(window)
            argv += ["-crop", f"{w + 2 * margin}x{h + 2 * margin}+{max(x - margin, 0)}+{max(y - margin, 0)}"]
        path = os.path.join(SHOTS, name)
        subprocess.run(argv + ["+repage", path], env=self.env, timeout=20)
        return path
