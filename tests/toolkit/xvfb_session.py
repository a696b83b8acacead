"""An X server (Xvfb) with a window manager (openbox) for driving the toolkit's real programs
through xdotool, and a reader of what a program prints. Shared by the display tests."""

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
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def free_display():
    for number in range(91, 400):
        if not os.path.exists(f"/tmp/.X{number}-lock") and not os.path.exists(f"/tmp/.X11-unix/X{number}"):
            return number
    raise RuntimeError("no free display number")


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


class Session:
    """Xvfb of the given size and resources, openbox on it; ends both (and every program
    started through it) when left."""

    def __init__(self, size="1280x800", resources=None):
        self.size = size
        self.resources = resources
        self.procs = []

    def __enter__(self):
        self.display = free_display()
        self.env = dict(os.environ, DISPLAY=f":{self.display}", LANG="C.UTF-8")
        self.env.pop("SDL_VIDEODRIVER", None)
        self.start(["Xvfb", f":{self.display}", "-screen", "0", f"{self.size}x24", "-nolisten", "tcp"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._until(lambda: subprocess.run(["xdpyinfo"], env=self.env, capture_output=True).returncode == 0,
                    "Xvfb did not start")
        self.start(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._until(lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env, capture_output=True,
            text=True).stdout, "openbox did not start")
        if self.resources:
            # What xrdb would load: the root window's RESOURCE_MANAGER. Set while openbox
            # holds the server: when its last client leaves, Xvfb starts afresh and forgets it.
            subprocess.run(["xprop", "-root", "-f", "RESOURCE_MANAGER", "8s", "-set",
                            "RESOURCE_MANAGER", self.resources], env=self.env, check=True)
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
        return False

    @staticmethod
    def _until(condition, failure, timeout=30):
        deadline = time.monotonic() + timeout
        while not condition():
            if time.monotonic() > deadline:
                raise RuntimeError(failure)
            time.sleep(0.1)

    def start(self, argv, **kwargs):
        proc = subprocess.Popen(argv, env=kwargs.pop("env", self.env), **kwargs)
        self.procs.append(proc)
        return proc

    def program(self, argv, env=None):
        """Starts a program printing on standard output; returns it and its Output."""
        proc = self.start(argv, stdout=subprocess.PIPE, env=dict(self.env, **(env or {})))
        return proc, Output(proc.stdout)

    def xdo(self, *args):
        done = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True, timeout=15)
        if done.returncode != 0:
            print("xdotool " + " ".join(args) + ": " + done.stderr.strip(), flush=True)
        return done.stdout.strip()

    def find_window(self, pid, title):
        """The program's visible window with the title, once it stays the same one."""
        deadline = time.monotonic() + 15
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
