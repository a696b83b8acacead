#!/usr/bin/env python3
"""Starts the installer's options window and a trivial SDL window in turn, ROUNDS times each,
on one Xvfb display with openbox, and prints the median time from each start to its first
frame and their ratio. Usage: bench.py FIRST_PAINT_PROGRAM [ROUNDS]"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "toolkit"))
from xvfb_session import Session  # noqa: E402


def once(x, program, mode):
    with tempfile.TemporaryDirectory(prefix="vcx-first-paint-") as machine:
        env = dict(x.env, HOME=machine, VCX_REGISTRY_ROOT=os.path.join(machine, "registry"),
                   VCX_RUNTIME_DIR=os.path.join(machine, "runtime"),
                   ProgramW6432=os.path.join(machine, "programs"),
                   VCX_BENCH_LAUNCH_NS=str(time.monotonic_ns()))
        done = subprocess.run([program, mode], env=env, capture_output=True, text=True, timeout=60)
        if done.returncode != 0 or not done.stdout.strip():
            raise RuntimeError(f"{mode} failed ({done.returncode}): {done.stderr.strip()}")
        return float(done.stdout.split()[-1])


def main():
    program = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 15
    times = {"--installer": [], "--trivial-sdl": []}
    with Session() as x:
        for mode in times:  # one unmeasured start each: the file cache, the X server
            once(x, program, mode)
        for _ in range(rounds):
            for mode in times:
                times[mode].append(once(x, program, mode))
    installer = statistics.median(times["--installer"])
    trivial = statistics.median(times["--trivial-sdl"])
    print(f"rounds {rounds} (alternating), medians from process start to first frame:")
    print(f"  options window (start-up + layout + first paint)  {installer:8.1f} ms"
          f"   (min {min(times['--installer']):.1f}, max {max(times['--installer']):.1f})")
    print(f"  trivial SDL window (init + fill + present)         {trivial:8.1f} ms"
          f"   (min {min(times['--trivial-sdl']):.1f}, max {max(times['--trivial-sdl']):.1f})")
    print(f"  ratio options window / trivial window              {installer / trivial:8.2f}")


if __name__ == "__main__":
    main()
