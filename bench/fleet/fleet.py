#!/usr/bin/env python3
"""Runs the fleet benchmark's four cases and prints them side by side (see run.sh)."""
import argparse
import collections
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def run_case(args, work, retry_after, jitter):
    state = tempfile.mkdtemp(dir=work)
    body = os.path.join(state, "package.bin")
    with open(body, "wb") as out:
        out.write(os.urandom(args.size_kib * 1024))
    argv = [sys.executable, os.path.join(HERE, "outage_server.py"), "--body", body,
            "--state", state, "--outage", str(args.outage)]
    if retry_after:
        argv += ["--retry-after", str(args.retry_after)]
    server = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        words = server.stdout.readline().split()
        if len(words) != 3 or words[0] != "READY":
            raise RuntimeError("the outage server did not start")
        clients = os.path.join(state, "clients")
        os.makedirs(clients)
        done = subprocess.run(
            [args.bench, "https://127.0.0.1:%s/package.bin" % words[1], words[2],
             str(args.size_kib * 1024), str(args.clients), "1" if jitter else "0",
             "1" if jitter else "0", clients],
            check=True, capture_output=True, text=True)
        last = float(done.stdout.split()[-1])
    finally:
        server.stdin.close()
        server.wait(timeout=30)
    with open(os.path.join(state, "requests.log"), encoding="utf-8") as log:
        times = [float(line) for line in log if line.strip()]
    first = min(times)
    per_second = collections.Counter(int(t - first) for t in times if t - first < args.outage)
    shutil.rmtree(state, ignore_errors=True)
    # The first second holds every client's first request whatever the pause; from the sixth
    # on the clients have retried at least once and the pause decides.
    settled = [count for second, count in per_second.items() if second >= 5]
    return (per_second.get(0, 0), max(settled) if settled else 0, len(times), last)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bench", required=True)
    parser.add_argument("--clients", type=int, default=50)
    parser.add_argument("--outage", type=float, default=20)
    parser.add_argument("--retry-after", type=int, default=5)
    parser.add_argument("--size-kib", type=int, default=1024)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="vcx-fleet-")
    try:
        print("fleet: %d clients started within 1 s, 503 for %g s, then a %d KiB package"
              % (args.clients, args.outage, args.size_kib))
        print("%-34s %22s %22s" % ("", "fixed 3 s pause", "spread pause"))
        for retry_after, name in ((False, "503 without Retry-After"),
                                  (True, "503 with Retry-After: %d" % args.retry_after)):
            fixed = run_case(args, work, retry_after, False)
            spread = run_case(args, work, retry_after, True)
            print(name)
            for label, index, form in (("  requests in the first second", 0, "%d"),
                                       ("  peak requests/s from second 6 on", 1, "%d"),
                                       ("  requests in all", 2, "%d"),
                                       ("  last client done after (s)", 3, "%.1f")):
                print("%-34s %22s %22s" % (label, form % fixed[index], form % spread[index]))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
