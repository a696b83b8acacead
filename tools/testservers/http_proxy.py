#!/usr/bin/env python3
"""Runs tinyproxy, a real forwarding proxy, on a loopback port for tests.

    http_proxy.py --state DIR [--port N]

tinyproxy accepts clients from 127.0.0.1 only and tunnels CONNECT requests to any port;
each request it handles shows in STATE/proxy.log as a "Request (file descriptor N):
CONNECT host:port HTTP/1.1" line. Once tinyproxy accepts connections the launcher prints
"READY <port> <log file>", then runs until it receives SIGTERM/SIGINT or its starter ends,
and stops tinyproxy with it.
"""
import argparse
import os
import socket
import subprocess
import sys
import threading
import time

import serverlife

CONFIG = """\
Port {port}
Listen 127.0.0.1
Timeout 600
LogFile "{log}"
LogLevel Connect
MaxClients 100
Allow 127.0.0.1
DisableViaHeader Yes
"""


def accepts(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=0.2):
            return True
    except OSError:
        return False


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--state", required=True)
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()

    state = os.path.abspath(args.state)
    os.makedirs(state, exist_ok=True)
    log = os.path.join(state, "proxy.log")
    done = threading.Event()
    serverlife.end_with_parent(done.set)

    for _ in range(20):
        port = args.port or serverlife.free_port()
        config = os.path.join(state, "tinyproxy.conf")
        with open(config, "w", encoding="utf-8") as out:
            out.write(CONFIG.format(port=port, log=log))
        proxy = subprocess.Popen(["tinyproxy", "-d", "-c", config], stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while proxy.poll() is None and not accepts(port) and time.monotonic() < deadline:
            time.sleep(0.02)
        if proxy.poll() is None and accepts(port):
            break
        proxy.kill()
        proxy.wait()
        if args.port:
            return 1
    else:
        return 1

    serverlife.announce(port, log)
    while not done.wait(0.2) and proxy.poll() is None:
        pass
    if proxy.poll() is None:
        proxy.terminate()
        try:
            proxy.wait(5)
        except subprocess.TimeoutExpired:
            proxy.kill()
            proxy.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
