#!/usr/bin/env python3
"""Runs the download benchmark and prints its table (see run.sh).

Every client fetches the same file from the same nginx; runs are interleaved round by round
so that a change in the machine's load hits every client alike, and the median is shown.
Throughput counts from the start of the client to the complete file on disk: for vcx-fetch
that includes the size probe and the merge of its segments. CPU is user + system time of
the client process; peak memory is its maximum resident set.
"""
import argparse
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SERVERS = os.path.join(HERE, "..", "..", "tools", "testservers")
MIB = 1048576


class Nginx:
    def __init__(self, root, state, limit_rate=None):
        argv = [sys.executable, os.path.join(SERVERS, "nginx_https.py"),
                "--root", root, "--state", state]
        if limit_rate:
            argv += ["--limit-rate", limit_rate]
        self.process = subprocess.Popen(argv, stdout=subprocess.PIPE, text=True)
        words = self.process.stdout.readline().split()
        if len(words) != 3 or words[0] != "READY":
            raise RuntimeError("nginx did not start")
        self.port, self.ca = int(words[1]), words[2]

    def url(self, name):
        return "https://127.0.0.1:%d/%s" % (self.port, name)

    def stop(self):
        self.process.terminate()
        self.process.wait(10)


def measure(argv, output):
    """(seconds, cpu seconds, peak RSS MiB, stdout) of one run; removes the output after."""
    if os.path.exists(output):
        os.remove(output)
    started = time.monotonic()
    process = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out, err = process.stdout.read(), process.stderr.read()
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.monotonic() - started
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0 or not os.path.exists(output):
        raise RuntimeError("%s failed (%d): %s" % (argv[0], process.returncode,
                                                    err.decode(errors="replace")[-500:]))
    size = os.path.getsize(output)
    os.remove(output)
    return seconds, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0, size, out


# vcx-fetch's summary line: CPU seconds of its size probe, download and merge.
PHASES = re.compile(rb"CPU s: probe ([0-9.]+), download ([0-9.]+), merge ([0-9.]+)")


class Case:
    def __init__(self, group, name, argv_for, output):
        self.group, self.name, self.argv_for, self.output = group, name, argv_for, output
        self.samples = []
        self.phases = []  # (probe, download, merge) CPU seconds, for vcx-fetch

    def run(self, server, expected_size):
        seconds, cpu, rss, size, out = measure(self.argv_for(server), self.output)
        if size != expected_size:
            raise RuntimeError("%s: %d bytes instead of %d" % (self.name, size, expected_size))
        self.samples.append((seconds, cpu, rss))
        phases = PHASES.search(out)
        if phases:
            self.phases.append(tuple(float(x) for x in phases.groups()))

    def median(self, index):
        return statistics.median(sample[index] for sample in self.samples)


def clients(bin_dir, out_dir, name, connections_list):
    target = os.path.join(out_dir, name)
    curl = ["curl", "-sS", "-o", target]
    cases = [Case("", "curl, 1 connection",
                  lambda s: curl + ["--cacert", s.ca, s.url(name)], target)]
    for n in connections_list:
        cases.append(Case("", "aria2c -x%d" % n, lambda s, n=n: [
            "aria2c", "-q", "-x%d" % n, "-s%d" % n, "-k1M", "--file-allocation=none",
            "--allow-overwrite=true", "--auto-file-renaming=false", "--ca-certificate=" + s.ca,
            "-d", out_dir, "-o", name, s.url(name)], target))
        cases.append(Case("", "vcx-fetch %d segment%s" % (n, "s" if n > 1 else ""),
                          lambda s, n=n: [os.path.join(bin_dir, "vcx-fetch"), "--quiet",
                                          "--connections", str(n), "--ca-file", s.ca,
                                          s.url(name), out_dir], target))
    return cases


def run_rounds(server, cases, runs, size):
    for _ in range(runs):
        for case in cases:
            case.run(server, size)


def print_download_table(title, cases, size):
    """Ratios against the first case (curl) and, for vcx-fetch, against aria2c with as many
    connections in the same run."""
    base = cases[0]
    base_rate = size / MIB / base.median(0)
    aria = {case.name.split("-x")[1]: case for case in cases if case.name.startswith("aria2c -x")}
    print("\n" + title)
    print("%-22s %9s %9s %8s %9s %9s %9s" % ("client", "MiB/s", "x curl", "CPU s", "CPU x curl",
                                              "CPU x aria2c", "peak MiB"))
    for case in cases:
        rate = size / MIB / case.median(0)
        same = aria.get(case.name.split()[1]) if case.name.startswith("vcx-fetch") else None
        print("%-22s %9.1f %9.2f %8.2f %9.2f %12s %9.1f" % (
            case.name, rate, rate / base_rate, case.median(1), case.median(1) / base.median(1),
            "%.2f" % (case.median(1) / same.median(1)) if same else "-",
            max(sample[2] for sample in case.samples)))
    print_phase_table(cases)


def print_phase_table(cases):
    """Where vcx-fetch's CPU went: its own readings at the ends of the size probe, the download
    and the merge (the rest is start-up and exit), each a median over the runs."""
    split = [case for case in cases if case.phases]
    if not split:
        return
    print("%-22s %9s %9s %9s %9s %12s" % ("vcx-fetch CPU s", "total", "probe", "download", "merge",
                                          "merge share"))
    for case in split:
        phase = [statistics.median(p[i] for p in case.phases) for i in range(3)]
        print("%-22s %9.3f %9.3f %9.3f %9.3f %11.0f%%" % (
            case.name, case.median(1), phase[0], phase[1], phase[2],
            100.0 * phase[2] / case.median(1)))


def merge_table(bin_dir, work, source, size, runs, segments):
    """The joiner on `segments` equal segment files against cp of the same bytes."""
    merge_times, cp_times, rename_times = [], [], []
    segment_size = size // segments
    target = os.path.join(work, "merged.bin")
    for _ in range(runs):
        paths = []
        with open(source, "rb") as whole:
            for i in range(segments):
                path = os.path.join(work, "merged.bin_%d" % i)
                with open(path, "wb") as part:
                    part.write(whole.read(segment_size if i < segments - 1 else size))
                paths.append(path)
        out = subprocess.run([os.path.join(bin_dir, "vcx-merge-bench"), target] + paths,
                             check=True, capture_output=True, text=True).stdout
        merge_times.append(float(out))
        os.remove(target)

        copy = os.path.join(work, "copy.bin")
        started = time.monotonic()
        subprocess.run(["cp", source, copy], check=True)
        cp_times.append(time.monotonic() - started)
        os.remove(copy)

        single = os.path.join(work, "single.bin_0")
        shutil.copyfile(source, single)
        inode = os.stat(single).st_ino
        out = subprocess.run([os.path.join(bin_dir, "vcx-merge-bench"),
                              os.path.join(work, "single.bin"), single],
                             check=True, capture_output=True, text=True).stdout
        rename_times.append(float(out))
        if os.stat(os.path.join(work, "single.bin")).st_ino != inode:
            raise RuntimeError("a single segment was copied, not renamed")
        os.remove(os.path.join(work, "single.bin"))

    cp_rate = size / MIB / statistics.median(cp_times)
    merge_rate = size / MIB / statistics.median(merge_times)
    print("\nJoining %d MiB: %d segments of %d MiB with the joiner against cp of the same bytes"
          % (size // MIB, segments, segment_size // MIB))
    print("%-22s %9s %9s" % ("operation", "MiB/s", "x cp"))
    print("%-22s %9.1f %9.2f" % ("cp", cp_rate, 1.0))
    print("%-22s %9.1f %9.2f" % ("joiner, %d segments" % segments, merge_rate,
                                  merge_rate / cp_rate))
    print("%-22s %9.4f s  (one segment: renamed, same inode, nothing copied)"
          % ("joiner, 1 segment", statistics.median(rename_times)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--size-mib", type=int, default=300)
    parser.add_argument("--work", help="folder for the files (default: a new one in /tmp)")
    args = parser.parse_args()
    bin_dir = os.path.abspath(args.bin)

    work = args.work or tempfile.mkdtemp(prefix="vcx-bench-")
    root, out_dir = os.path.join(work, "served"), os.path.join(work, "out")
    os.makedirs(root, exist_ok=True)
    os.makedirs(out_dir, exist_ok=True)
    size = args.size_mib * MIB
    name = "package.bin"
    source = os.path.join(root, name)
    with open(source, "wb") as out:
        for _ in range(args.size_mib):
            out.write(os.urandom(MIB))

    print("Machine: %s, %d processors, %s; load average at start %.2f %.2f %.2f" % (
        platform.processor() or platform.machine(), os.cpu_count(), platform.platform(),
        *os.getloadavg()))
    print("File: %d MiB of random bytes, nginx on 127.0.0.1 over HTTPS (TLS 1.3), median of"
          " %d interleaved runs" % (args.size_mib, args.runs))
    print("vcx-fetch writes every block to its segment file as it comes (no fsync) and, on a"
          " connection slower than itself, lets a few records queue before taking them; curl"
          " writes through stdio; aria2c runs with --file-allocation=none. vcx-fetch includes"
          " its size probe and the join of its segments.")
    try:
        server = Nginx(root, os.path.join(work, "nginx"))
        try:
            cases = clients(bin_dir, out_dir, name, [1, 2])
            cases = [c for c in cases if c.name != "aria2c -x1"]
            run_rounds(server, cases, args.runs, size)
        finally:
            server.stop()
        print_download_table("Uncapped (baseline: curl, one connection)", cases, size)

        capped = Nginx(root, os.path.join(work, "nginx-capped"), "10m")
        try:
            cases = clients(bin_dir, out_dir, name, [2, 4, 8])
            run_rounds(capped, cases, args.runs, size)
        finally:
            capped.stop()
        print_download_table("nginx limit_rate 10m per connection (baseline: curl, one"
                             " connection, the measured single-connection rate)", cases, size)

        merge_table(bin_dir, work, source, size, args.runs, 4)
        print("\nLoad average at the end %.2f %.2f %.2f" % os.getloadavg())
    finally:
        if not args.work:
            shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
