#!/usr/bin/env python3
"""Compares the first window of two builds in one run: starts BEFORE's and AFTER's installer
(each a main-window-first-paint program, from two build trees) and AFTER's trivial SDL window
in turn, ROUNDS times, at scale 1 and 2, and prints the median time and CPU to the first frame
of each, their ratios to the trivial window's, and the steps that changed.

On a shared virtual machine a single run's ratio swings by a tenth or more from one run to
the next; starts of the two builds alternated within one run see the same machine, so their
difference is the change's. No session bus: the figures are bench.py's "no session bus".
Usage: compare.py BEFORE_PROGRAM AFTER_PROGRAM [ROUNDS]"""

import os
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench import SCREEN, Session, once  # noqa: E402


def median(runs, key):
    return statistics.median(run[key] for run in runs)


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    before, after = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 31
    starts = {"before": (before, "--installer-first-frame"),
              "after": (after, "--installer-first-frame"),
              "trivial SDL": (after, "--trivial-sdl")}
    results = {(scale, name): [] for scale in (1, 2) for name in starts}
    with Session(size=SCREEN) as x:
        for scale in (1, 2):  # one unmeasured start each: caches, the server
            for program, mode in starts.values():
                once(x, program, mode, None, scale)
        for _ in range(rounds):
            for scale in (1, 2):
                for name, (program, mode) in starts.items():
                    results[(scale, name)].append(once(x, program, mode, None, scale))
    print(f"rounds {rounds} (alternating); medians, ms")
    for scale in (1, 2):
        trivial = results[(scale, "trivial SDL")]
        print(f"scale {scale}: trivial window {median(trivial, 'options'):.1f}, "
              f"CPU {median(trivial, 'cpu'):.1f}")
        for name in ("before", "after"):
            runs = results[(scale, name)]
            print(f"  {name:7} {median(runs, 'options'):7.1f} "
                  f"(x{median(runs, 'options') / median(trivial, 'options'):.2f})   "
                  f"CPU {median(runs, 'cpu'):7.1f} "
                  f"(x{median(runs, 'cpu') / median(trivial, 'cpu'):.2f})")
        steps = []
        for run in results[(scale, "before")] + results[(scale, "after")]:
            steps += [step for step in run["steps"] if step not in steps]
        for step in steps:
            was = statistics.median(run["steps"].get(step, 0.0) for run in results[(scale, "before")])
            now = statistics.median(run["steps"].get(step, 0.0) for run in results[(scale, "after")])
            if abs(now - was) >= 0.5:
                print(f"    step {step:28} {was:7.1f} -> {now:7.1f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
