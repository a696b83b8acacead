#!/usr/bin/env python3
"""Drives the real toolkit demo program on an X server (Xvfb) with a window manager
(openbox) started first, through xdotool, and follows what the program reports on its
standard output. Leaves screenshots in $TOOLKIT_SCREENSHOT_DIR (or a temporary folder)."""

import os
import queue
import re
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xsession import XSession  # noqa: E402

BIN_DIR = os.environ.get("VCX_BIN_DIR", os.path.dirname(os.path.abspath(__file__)))
DEMO = os.path.join(BIN_DIR, "toolkit-demo")
SHOTS = os.environ.get("TOOLKIT_SCREENSHOT_DIR") or tempfile.mkdtemp(prefix="toolkit-shots-")
os.makedirs(SHOTS, exist_ok=True)
failures = []


class Output:
    """The program's lines, read on a thread; waits look only at lines not yet consumed."""

    def __init__(self, stream):
        self.lines = []
        self.cursor = 0
        self.arrived = queue.Queue()
        threading.Thread(target=self._read, args=(stream,), daemon=True).start()

    def _read(self, stream):
        for raw in stream:
            line = raw.decode("utf-8", "replace").rstrip("\n")
            self.arrived.put(line)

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

    def eventually(self, pattern, timeout=10.0):
        """Whether a line matches, among those read so far or arriving within the timeout,
        wherever the cursor stands (for events that come at their own time)."""
        return self.seen(pattern) or self.wait(pattern, timeout) is not None

    def seen(self, pattern):
        regex = re.compile(pattern)
        while not self.arrived.empty():
            self._drain(0)
        return any(regex.search(line) for line in self.lines)


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def main():
    with XSession() as session:
        return drive_demo(dict(session.env, LANG="C.UTF-8"))


def drive_demo(env):
    procs = []

    def start(argv, **kwargs):
        proc = subprocess.Popen(argv, env=env, **kwargs)
        procs.append(proc)
        return proc

    def find_window(title):
        # A search can trip over a window that goes away meanwhile (BadWindow), and SDL may
        # replace its first window: take the newest one once it stays the same.
        deadline = time.monotonic() + 60
        last = None
        while time.monotonic() < deadline:
            found = xdo("search", "--pid", str(demo.pid), "--onlyvisible", "--name", f"^{title}$").split()
            current = found[-1] if found else None
            if current and current == last and "Position:" in xdo("getwindowgeometry", current):
                return current
            last = current
            time.sleep(0.3)
        raise RuntimeError(f"no window '{title}'")

    def xdo(*args):
        done = subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True, timeout=15)
        if done.returncode != 0:
            print("xdotool " + " ".join(args) + ": " + done.stderr.strip(), flush=True)
        return done.stdout.strip()

    try:
        demo = start([DEMO], stdout=subprocess.PIPE, stderr=sys.stderr)
        out = Output(demo.stdout)
        check(out.wait(r"^notify windowinit root$", 60) is not None, "the window opens and sends windowinit")
        check(out.wait(r"^window -?\d+ -?\d+$") is not None, "the window reports its controls")
        rects = {}
        for line in list(out.lines):
            parts = line.split()
            if parts and parts[0] == "rect":
                rects[parts[1]] = tuple(int(v) for v in parts[2:6])
        window = find_window("Toolkit demo")
        extents = subprocess.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"], env=env,
                                 capture_output=True, text=True).stdout
        check("= 0, 0, 0, 0" in extents, f"no decorations ({extents.strip()})")

        def origin(of=None):
            geometry = xdo("getwindowgeometry", of or window)
            x, y = re.search(r"Position: (-?\d+),(-?\d+)", geometry).groups()
            return int(x), int(y)

        def settled(of=None):
            # The window manager places a new window after it is mapped: wait until it stays.
            last = None
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline:
                now = origin(of)
                if now == last:
                    return now
                last = now
                time.sleep(0.3)
            return last

        def click(name, dx=None, dy=None, button="1"):
            left, top, right, bottom = rects[name]
            x0, y0 = origin()
            x = x0 + (left + right) // 2 if dx is None else x0 + left + dx
            y = y0 + (top + bottom) // 2 if dy is None else y0 + top + dy
            xdo("mousemove", "--sync", str(x), str(y))
            time.sleep(0.05)
            xdo("click", button)

        settled()
        click("okbtn")
        check(out.wait(r"^notify click okbtn$") is not None, "a click on OK notifies click with sender okbtn")

        check(out.eventually(r"^timer 1 3$"), "the window timer fires")
        check(out.eventually(r"^posted 42 same-thread=1$"),
              "a message posted from another thread arrives on the window thread")

        # Drag by the title label (caption zone), in steps as a hand would.
        x0, y0 = origin()
        left, top, right, bottom = rects["title"]
        xdo("mousemove", "--sync", str(x0 + left + 40), str(y0 + (top + bottom) // 2))
        xdo("mousedown", "1")
        for step in range(1, 11):
            xdo("mousemove", "--sync", str(x0 + left + 40 + 8 * step), str(y0 + (top + bottom) // 2 + 5 * step))
            time.sleep(0.03)
        xdo("mouseup", "1")
        time.sleep(0.5)
        x1, y1 = origin()
        check(abs((x1 - x0) - 80) <= 4 and abs((y1 - y0) - 50) <= 4,
              f"dragging the caption moves the window ({x0},{y0} -> {x1},{y1})")

        click("edit", dx=10)
        xdo("type", "--delay", "40", "abc")
        check(out.wait(r"^notify textchanged edit abc$") is not None, "typing changes the edit's text")
        xdo("type", "--delay", "120", "日本")
        check(out.wait(r"^notify textchanged edit abc日本$") is not None, "non-Latin text types into the edit")

        click("combo")
        check(out.wait(r"^notify dropdown combo$") is not None, "the combo opens")
        time.sleep(0.3)
        subprocess.run(["import", "-window", "root", os.path.join(SHOTS, "toolkit-demo-dropdown.png")],
                       env=env, timeout=20)
        left, top, right, bottom = rects["combo"]
        click("combo", dx=30, dy=(bottom - top) + 1 + 26 + 13)
        check(out.wait(r"^notify itemselect combo 日本語$") is not None, "choosing an item sends itemselect")

        click("modalbtn")
        check(out.wait(r"^dialog windowinit") is not None, "the modal dialog opens")
        ok = out.wait(r"^dialog rect dlgok (\d+) (\d+) (\d+) (\d+)$")
        dialog = find_window("Demo dialog")
        click("okbtn")
        time.sleep(0.3)
        check(not out.seen(r"^notify click okbtn$.*") or out.lines.count("notify click okbtn") == 1,
              "the owner takes no clicks while the dialog is modal")
        subprocess.run(["import", "-window", "root", os.path.join(SHOTS, "toolkit-demo-modal.png")],
                       env=env, timeout=20)
        dx, dy = settled(dialog)
        l, t, r, b = (int(v) for v in ok.groups())
        xdo("mousemove", "--sync", str(dx + (l + r) // 2), str(dy + (t + b) // 2))
        time.sleep(0.05)
        xdo("click", "1")
        time.sleep(0.5)
        subprocess.run(["import", "-window", "root", os.path.join(SHOTS, "toolkit-demo-after-ok.png")],
                       env=env, timeout=20)
        check(out.wait(r"^modal returned 7$") is not None, "ShowModal returns the dialog's close code")

        time.sleep(0.3)
        subprocess.run(["import", "-window", "root", os.path.join(SHOTS, "toolkit-demo-screen.png")],
                       env=env, timeout=20)

        xdo("windowactivate", "--sync", window)
        xdo("key", "alt+F4")
        try:
            code = demo.wait(timeout=10)
        except subprocess.TimeoutExpired:
            code = None
        check(code == 0 and out.seen(r"^destroy$"), f"Alt+F4 closes the window and ends the program ({code})")
    finally:
        for proc in reversed(procs):
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
    print(f"screenshots in {SHOTS}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
