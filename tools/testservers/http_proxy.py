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
import subprocess
import sys
import threading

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

    config = os.path.join(state, "tinyproxy.conf")

    def launch(port):
        with open(config, "w", encoding="utf-8") as out:
            out.write(CONFIG.format(port=port, log=log))
        return subprocess.Popen(["tinyproxy", "-d", "-c", config], stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    started = serverlife.start_listening(launch, args.port)
    if not started:
        return 1
    proxy, port = started
    serverlife.announce(port, log)
    serverlife.serve_until(done, proxy)
    return 0


if __name__ == "__main__":
    sys.exit(main())
