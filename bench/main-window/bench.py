#!/usr/bin/env python3
"""Starts the installer's options window and a trivial SDL window in turn, ROUNDS times each,
on one Xvfb display with openbox, and prints the median time from each start to its first
frame and their ratio. The options window is timed three ways, side by side: without any
session bus (no screen reader can listen, the common case on a plain X session), with a
session bus but no accessibility bus, and with an accessibility bus (the screen-reader
bridge starts). The buses are private: the script runs itself under dbus-run-session.
Usage: bench.py FIRST_PAINT_PROGRAM [ROUNDS]"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "toolkit"))
sys.path.insert(0, os.path.join(ROOT, "tests", "access"))
from xvfb_session import Session  # noqa: E402
from access_session import LAUNCHER, bus_name_owned  # noqa: E402
from xsession import wait_until  # noqa: E402

PRIVATE = "VCX_BENCH_PRIVATE_BUS"


def once(x, program, mode, bus):
    with tempfile.TemporaryDirectory(prefix="vcx-first-paint-") as machine:
        env = dict(x.env, HOME=machine, VCX_REGISTRY_ROOT=os.path.join(machine, "registry"),
                   VCX_RUNTIME_DIR=os.path.join(machine, "runtime"),
                   ProgramW6432=os.path.join(machine, "programs"),
                   VCX_BENCH_LAUNCH_NS=str(time.monotonic_ns()))
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        env.pop("AT_SPI_BUS_ADDRESS", None)
        if bus:
            env["DBUS_SESSION_BUS_ADDRESS"] = bus
        done = subprocess.run([program, mode], env=env, capture_output=True, text=True, timeout=60)
        if done.returncode != 0 or not done.stdout.strip():
            raise RuntimeError(f"{mode} failed ({done.returncode}): {done.stderr.strip()}")
        return float(done.stdout.split()[-1])


def plain_session_bus(x):
    """A second private session bus, on which no accessibility bus runs; its address."""
    proc = x.start(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                   stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
    return proc.stdout.readline().decode().strip()


def main():
    if os.environ.get(PRIVATE) != "1" and shutil.which("dbus-run-session"):
        os.environ[PRIVATE] = "1"
        os.execvp("dbus-run-session", ["dbus-run-session", "--", sys.executable, *sys.argv])
    program = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 15
    with Session() as x:
        accessible_bus = os.environ.get("DBUS_SESSION_BUS_ADDRESS")
        x.start([LAUNCHER, "--launch-immediately"], stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: bus_name_owned("org.a11y.Bus"), 30, "the accessibility bus runs")
        runs = {
            "no session bus": ("--installer", None),
            "session bus only": ("--installer", plain_session_bus(x)),
            "accessibility bus": ("--installer", accessible_bus),
            "trivial SDL": ("--trivial-sdl", None),
        }
        times = {name: [] for name in runs}
        for name, (mode, bus) in runs.items():  # one unmeasured start each: caches, the server
            once(x, program, mode, bus)
        for _ in range(rounds):
            for name, (mode, bus) in runs.items():
                times[name].append(once(x, program, mode, bus))
    print(f"rounds {rounds} (alternating), medians from process start to first frame (ms):")
    print("  " + "".join(f"{name:>20}" for name in times))
    for label, pick in (("median", statistics.median), ("min", min), ("max", max)):
        print("  " + "".join(f"{pick(values):>20.1f}" for values in times.values()) + f"   {label}")
    plain = statistics.median(times["no session bus"])
    print(f"  options window without a bus / trivial window: {plain / statistics.median(times['trivial SDL']):.2f}")
    print(f"  options window with the accessibility bus / without a bus: "
          f"{statistics.median(times['accessibility bus']) / plain:.2f}")


if __name__ == "__main__":
    main()
