#!/usr/bin/env python3
"""Every way the fault server can misbehave, against vcx-fetch: each run must end with the
published bytes or with a failure that names its cause, never with other bytes.

    fault_matrix.py --bin BUILD/bin --servers tools/testservers

Prints one line per mode ("MODE: identical package" or "MODE: failed: CAUSE") and exits 1
when a mode ended otherwise than expected (wrong bytes, a wrong or nameless cause, a hang).
"""
import argparse
import hashlib
import json
import os
import random
import select
import signal
import socket
import subprocess
import sys
import tempfile

BODY_SIZE = 300000
RUN_TIMEOUT = 120  # seconds one vcx-fetch run may take before it counts as hung

# name, server script, what must happen: None for the published bytes, else a part of the
# failure line. "{port}" in a script is the server's own port.
MODES = [
    ("drop", {"get": [{"drop_after": 100000}]}, None),
    ("stall", {"get": [{"stall_after": 50000, "stall_seconds": 10}]}, None),
    ("no length", {"get": [{"no_length": True}]}, None),
    ("200 for a range", {"get": [{"drop_after": 100000}, {"full": True}]}, None),
    ("extra bytes", {"get": [{"extra": 5000}]}, None),
    ("empty error page", {"default": {"status": 404, "empty": True}}, "error status"),
    ("redirect", {"head": {"redirect": "/moved.exe"}, "default": {"redirect": "/moved.exe"}},
     None),
    ("changed file, If-Range honoured",
     {"get": [{"drop_after": 100000}], "default": {"changed": True}},
     "changed on the server"),
    ("changed file, If-Range ignored",
     {"if_range": "ignore", "get": [{"drop_after": 100000}], "default": {"changed": True}},
     "changed on the server"),
    ("changed file, weak ETag, If-Range ignored",
     {"if_range": "ignore", "etag": "weak", "get": [{"drop_after": 100000}],
      "default": {"changed": True}},
     "changed on the server"),
    ("drip", {"default": {"drip": 10}}, "far fewer bytes than asked"),
    ("http downgrade of the download",
     {"default": {"redirect": "http://127.0.0.1:{port}/pkg.exe"}}, "https only"),
    ("http downgrade of the size probe",
     {"head": {"redirect": "http://127.0.0.1:{port}/pkg.exe"}},
     "redirected to an address other than https, which is refused"),
    ("server down", None, "cannot connect to 127.0.0.1"),
    ("plain http typed by the user", {"plain": True}, None),
]


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def start_server(args, work, state, script, plain):
    """The fault server on a port chosen first, so that a script can name it ("{port}")."""
    port = free_port()
    text = json.dumps(script).replace("{port}", str(port))
    command = [sys.executable, os.path.join(args.servers, "fault_server.py"), "--body",
               os.path.join(work, "published.bin"), "--state", state, "--ca-dir",
               os.path.join(work, "tls"), "--script", text, "--port", str(port)]
    if plain:
        command.append("--plain")
    process = subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
    ready, _, _ = select.select([process.stdout], [], [], 30)
    line = process.stdout.readline() if ready else ""
    if not line.startswith("READY "):
        process.kill()
        process.wait()
        raise RuntimeError("the fault server did not start: %r" % line)
    return process, port


def stop_server(process):
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def run_mode(args, work, published, script, expected):
    folder = tempfile.mkdtemp(prefix="mode-", dir=work)
    downloads = os.path.join(folder, "downloads")
    os.mkdir(downloads)
    server = None
    plain = bool(script and script.get("plain"))
    if script is None:
        port = free_port()  # nobody listens there
    else:
        served = {key: value for key, value in script.items() if key != "plain"}
        server, port = start_server(args, work, os.path.join(folder, "state"), served, plain)
    url = "%s://127.0.0.1:%d/pkg.exe" % ("http" if plain else "https", port)
    command = [os.path.join(args.bin, "vcx-fetch"), "--quiet", "--ca-file",
               os.path.join(work, "tls", "ca.pem"), "--retry-pause", "50", "--stall-timeout",
               "1000", url, downloads]
    try:
        run = subprocess.run(command, capture_output=True, text=True, timeout=RUN_TIMEOUT)
        outcome, stderr = run.returncode, run.stderr
    except subprocess.TimeoutExpired:
        outcome, stderr = None, ""
    finally:
        if server:
            stop_server(server)

    package = os.path.join(downloads, "pkg.exe")
    if outcome is None:
        return False, "HUNG (no end within %d s)" % RUN_TIMEOUT
    if outcome == 0:
        with open(package, "rb") as joined:
            data = joined.read()
        if data != published:
            return False, "WRONG BYTES (exit 0, %d bytes)" % len(data)
        if expected is not None:
            return False, "identical package, but a failure naming %r was expected" % expected
        return True, "identical package (sha256 %s...)" % hashlib.sha256(data).hexdigest()[:16]
    lines = [line for line in stderr.strip().splitlines() if line.strip()]
    cause = lines[-1].replace("vcx-fetch: ", "", 1).strip() if lines else ""
    if os.path.lexists(package):
        return False, "WRONG BYTES: a package file was left after: " + cause
    if expected is None:
        return False, "failed (%s), but the published bytes were expected" % cause
    if expected not in cause:
        return False, "failed without naming %r: %s" % (expected, cause)
    return True, "failed: " + cause


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True)
    parser.add_argument("--servers", required=True)
    args = parser.parse_args()
    sys.path.insert(0, args.servers)
    import test_ca

    good = True
    with tempfile.TemporaryDirectory(prefix="fault-matrix-") as work:
        published = random.Random(26).randbytes(BODY_SIZE)
        with open(os.path.join(work, "published.bin"), "wb") as out:
            out.write(published)
        test_ca.make_certificates(os.path.join(work, "tls"))
        for name, script, expected in MODES:
            ok, line = run_mode(args, work, published, script, expected)
            print("%s: %s" % (name, line), flush=True)
            good = good and ok
    return 0 if good else 1


if __name__ == "__main__":
    sys.exit(main())
