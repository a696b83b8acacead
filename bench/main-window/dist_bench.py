#!/usr/bin/env python3
"""Time from starting a program to its options window on the screen, for the one-file
distributable (which unpacks its embedded skin first) against the build tree's program (skin
folder beside it), alternating, ROUNDS times each, on one Xvfb display with openbox. Each
start gets a fresh private runtime folder, so every start of the distributable unpacks its
skin anew: the cost measured is the first start's. The window counts as there once the window
manager lists it (_NET_CLIENT_LIST), read every millisecond straight through Xlib.

Usage: dist_bench.py DISTRIBUTABLE PROGRAM [ROUNDS]"""

import ctypes
import ctypes.util
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
from xsession import XSession  # noqa: E402

TITLE = b"Online installation"


class ClientList:
    """The titles of the windows the window manager manages, read through Xlib."""

    def __init__(self, display_name):
        x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XGetWindowProperty.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
            ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
        x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                 ctypes.POINTER(ctypes.c_char_p)]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        # A listed window may be gone by the time its name is asked for; Xlib's own handler
        # would end the benchmark over it, so errors are ignored and the name read as absent.
        self.ignore = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(
            lambda display, event: 0)
        x.XSetErrorHandler.argtypes = [ctypes.c_void_p]
        x.XSetErrorHandler(ctypes.cast(self.ignore, ctypes.c_void_p))
        self.x = x
        self.display = x.XOpenDisplay(display_name.encode())
        if not self.display:
            raise RuntimeError(f"cannot open display {display_name}")
        self.root = x.XDefaultRootWindow(self.display)
        self.clients = x.XInternAtom(self.display, b"_NET_CLIENT_LIST", 0)

    def has(self, title):
        x = self.x
        kind, size = ctypes.c_ulong(), ctypes.c_int()
        count, after = ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.c_void_p()
        if x.XGetWindowProperty(self.display, self.root, self.clients, 0, 4096, 0, 33,
                                ctypes.byref(kind), ctypes.byref(size), ctypes.byref(count),
                                ctypes.byref(after), ctypes.byref(data)) != 0 or not data:
            return False
        try:
            windows = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))
            for index in range(count.value):
                name = ctypes.c_char_p()
                if x.XFetchName(self.display, windows[index], ctypes.byref(name)) and name.value:
                    found = name.value == title
                    x.XFree(name)
                    if found:
                        return True
            return False
        finally:
            x.XFree(data)

    def close(self):
        self.x.XCloseDisplay(self.display)


def once(x, clients, program):
    with tempfile.TemporaryDirectory(prefix="vcx-dist-window-") as machine:
        runtime = os.path.join(machine, "runtime")
        os.makedirs(runtime, mode=0o700)
        env = dict(x.env, HOME=machine, XDG_STATE_HOME=os.path.join(machine, "state"),
                   VCX_REGISTRY_ROOT=os.path.join(machine, "registry"), VCX_RUNTIME_DIR=runtime,
                   ProgramW6432=os.path.join(machine, "programs"))
        start = time.monotonic()
        proc = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        try:
            while not clients.has(TITLE):
                if proc.poll() is not None:
                    raise RuntimeError(f"{program} ended with {proc.returncode} before its window")
                if time.monotonic() - start > 60:
                    raise RuntimeError(f"{program} showed no window within 60 s")
                time.sleep(0.001)
            elapsed = (time.monotonic() - start) * 1000
        finally:
            proc.terminate()
            try:
                proc.wait(timeout=20)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        # The next start must not find this one's window still listed.
        deadline = time.monotonic() + 20
        while clients.has(TITLE) and time.monotonic() < deadline:
            time.sleep(0.01)
        return elapsed


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    programs = {"distributable": os.path.abspath(sys.argv[1]),
                "build tree": os.path.abspath(sys.argv[2])}
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 15
    times = {name: [] for name in programs}
    with XSession() as x:
        clients = ClientList(x.env["DISPLAY"])
        try:
            for name, program in programs.items():  # one unmeasured start each: file cache
                once(x, clients, program)
            for _ in range(rounds):
                for name, program in programs.items():
                    times[name].append(once(x, clients, program))
        finally:
            clients.close()
    print(f"rounds {rounds} (alternating), medians from process start to the options window:")
    for name, values in times.items():
        print(f"  {name:14s} {statistics.median(values):8.1f} ms"
              f"   (min {min(values):.1f}, max {max(values):.1f})")
    dist = statistics.median(times["distributable"])
    tree = statistics.median(times["build tree"])
    print(f"  unpacking the embedded skin costs {100 * (dist - tree) / tree:+.1f} % "
          f"(goal: under 10 %)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
