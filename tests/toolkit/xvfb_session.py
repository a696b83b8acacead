"""What the toolkit's display tests share: the X session (Xvfb with openbox, from
tests/support/xsession.py) with the toolkit's programs started on it, a reader of what a
program prints, screenshots in one folder, and the ok/FAIL lines a test prints."""

import os
import queue
import re
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xsession import XSession, check, failures, wait_until  # noqa: E402,F401

BIN_DIR = os.environ.get("VCX_BIN_DIR", os.path.dirname(os.path.abspath(__file__)))
SHOTS = os.environ.get("TOOLKIT_SCREENSHOT_DIR") or tempfile.mkdtemp(prefix="toolkit-shots-")
os.makedirs(SHOTS, exist_ok=True)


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


class Session(XSession):
    """The X session at a size such as "1280x800"; ends every program started through it
    when left."""

    def __init__(self, size="1280x800", resources=None):
        width, height = (int(n) for n in size.split("x"))
        super().__init__(width=width, height=height, resources=resources)

    def program(self, argv, env=None):
        """Starts a program printing on standard output; returns it and its Output."""
        proc = self.start(argv, stdout=subprocess.PIPE, env=dict(self.env, **(env or {})))
        return proc, Output(proc.stdout)

    def find_window(self, pid, title):
        """The program's visible window with the title, once it stays the same one."""
        return self.window(title, pid, timeout=60)

    def shot(self, name, window=None, margin=8):
        """A picture of the screen, or of a window and a margin around it, in SHOTS."""
        return self.screenshot(os.path.join(SHOTS, name), window, margin)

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
