#!/usr/bin/env python3
"""Starts the installer's options window and a trivial SDL window in turn, ROUNDS times each,
on one Xvfb display with openbox, and prints the median time from each start to its first
frame and their ratio, at scale 1 and at scale 2 (VCX_UI_SCALE; the trivial window is made
as large). At scale 1 the options window is also timed with a session bus but no
accessibility bus, and with an accessibility bus (the screen-reader bridge starts); the
buses are private: the script runs itself under dbus-run-session.

For each it also prints the CPU time all the process's threads used until the first frame.
For the installer without a bus it prints where the time to the first paint went (the median
of each step the program times) and the time from the options window's close to the download
window's first paint.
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
SCREEN = "2600x2200"  # room for the windows at scale 2


def once(x, program, mode, bus, scale):
    """{"options": ms, "download": ms, "steps": {name: ms}} of one start."""
    with tempfile.TemporaryDirectory(prefix="vcx-first-paint-") as machine:
        env = dict(x.env, HOME=machine, VCX_REGISTRY_ROOT=os.path.join(machine, "registry"),
                   VCX_RUNTIME_DIR=os.path.join(machine, "runtime"),
                   ProgramW6432=os.path.join(machine, "programs"), VCX_UI_SCALE=str(scale),
                   VCX_BENCH_LAUNCH_NS=str(time.monotonic_ns()))
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        env.pop("AT_SPI_BUS_ADDRESS", None)
        if bus:
            env["DBUS_SESSION_BUS_ADDRESS"] = bus
        done = subprocess.run([program, mode], env=env, capture_output=True, text=True, timeout=60)
        result = {"steps": {}, "download-steps": {}}
        for line in done.stdout.splitlines():
            words = line.split(" ", 2)
            if words[0] in ("step", "download-step") and len(words) == 3:
                result[words[0] + "s"][words[2]] = float(words[1])
            elif words[0] in ("options", "cpu", "download") and len(words) == 2:
                result[words[0]] = float(words[1])
        if done.returncode != 0 or "options" not in result:
            raise RuntimeError(f"{mode} failed ({done.returncode}): {done.stderr.strip()}")
        return result


def plain_session_bus(x):
    """A second private session bus, on which no accessibility bus runs; its address."""
    proc = x.start(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                   stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
    return proc.stdout.readline().decode().strip()


def print_row(cells, label=""):
    print("  " + "".join(f"{cell:>20}" for cell in cells) + (f"   {label}" if label else ""))


def report(scale, results):
    times = {name: [r["options"] for r in runs] for name, runs in results.items()}
    print(f"scale {scale}: medians from process start to first frame (ms):")
    print_row(times)
    for label, pick in (("median", statistics.median), ("min", min), ("max", max)):
        print_row([f"{pick(values):.1f}" for values in times.values()], label)
    plain = statistics.median(times["no session bus"])
    trivial = statistics.median(times["trivial SDL"])
    print(f"  options window without a bus / trivial window: {plain / trivial:.2f}")
    # Two cores are shared by the program's threads, the X server and the window manager:
    # when a start is bound by the CPU, its time follows the CPU it uses.
    cpu = {name: statistics.median(run["cpu"] for run in runs) for name, runs in results.items()}
    print("  CPU time of all threads until the first frame (median, ms):")
    print_row([f"{value:.1f}" for value in cpu.values()])
    print(f"  CPU, options window without a bus / trivial window: "
          f"{cpu['no session bus'] / cpu['trivial SDL']:.2f}")
    if "accessibility bus" in times:
        print(f"  options window with the accessibility bus / without a bus: "
              f"{statistics.median(times['accessibility bus']) / plain:.2f}")
    runs = results["no session bus"]
    print("  where the options window's time went (median of each step, ms):")
    print_steps(runs, "steps")
    print(f"    {trivial:8.1f}  (the trivial window, whole)")
    download = [run["download"] for run in runs if "download" in run]
    if download:
        print(f"  options window closed to download window's first frame: "
              f"median {statistics.median(download):.1f} ms, max {max(download):.1f} ms")
        print_steps(runs, "download-steps")


def print_steps(runs, key):
    names = []
    for run in runs:
        names += [name for name in run[key] if name not in names]
    for name in names:
        median = statistics.median(run[key].get(name, 0.0) for run in runs)
        if abs(median) >= 0.05:
            print(f"    {median:8.1f}  {name}")


def main():
    if os.environ.get(PRIVATE) != "1" and shutil.which("dbus-run-session"):
        os.environ[PRIVATE] = "1"
        os.execvp("dbus-run-session", ["dbus-run-session", "--", sys.executable, *sys.argv])
    program = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 15
    with Session(size=SCREEN) as x:
        accessible_bus = os.environ.get("DBUS_SESSION_BUS_ADDRESS")
        x.start([LAUNCHER, "--launch-immediately"], stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: bus_name_owned("org.a11y.Bus"), 30, "the accessibility bus runs")
        plain_bus = plain_session_bus(x)
        configurations = [
            (1, {
                "no session bus": ("--installer", None),
                "session bus only": ("--installer", plain_bus),
                "accessibility bus": ("--installer", accessible_bus),
                "trivial SDL": ("--trivial-sdl", None),
            }),
            (2, {
                "no session bus": ("--installer", None),
                "trivial SDL": ("--trivial-sdl", None),
            }),
        ]
        results = {scale: {name: [] for name in runs} for scale, runs in configurations}
        for scale, runs in configurations:  # one unmeasured start each: caches, the server
            for mode, bus in runs.values():
                once(x, program, mode, bus, scale)
        for _ in range(rounds):
            for scale, runs in configurations:
                for name, (mode, bus) in runs.items():
                    results[scale][name].append(once(x, program, mode, bus, scale))
    print(f"rounds {rounds} (alternating)")
    for scale, _ in configurations:
        report(scale, results[scale])


if __name__ == "__main__":
    main()
