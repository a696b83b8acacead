#!/usr/bin/env python3
"""Serves a folder over HTTPS from nginx on a loopback port, for tests, benchmarks and demos.

    nginx_https.py --root DIR --state DIR [--ca-dir DIR] [--port N] [--limit-rate 10m]

nginx answers HEAD, byte ranges and Last-Modified as any static web server does. The
certificate comes from --ca-dir (ca.pem, server.pem, server.key) or is made fresh in
STATE/tls. Once nginx accepts connections the launcher prints "READY <port> <CA file>",
then runs until it receives SIGTERM/SIGINT or its starter ends, and stops nginx with it.
"""
import argparse
import os
import subprocess
import sys
import threading

import serverlife

CONFIG = """\
daemon off;
master_process off;
worker_processes 1;
pid {state}/nginx.pid;
error_log {state}/error.log warn;
events {{ worker_connections 256; }}
http {{
    access_log {access_log};
    client_body_temp_path {state}/client_body;
    proxy_temp_path {state}/proxy;
    fastcgi_temp_path {state}/fastcgi;
    uwsgi_temp_path {state}/uwsgi;
    scgi_temp_path {state}/scgi;
    default_type application/octet-stream;
    sendfile on;
    keepalive_timeout 30;
    server {{
        listen 127.0.0.1:{port} ssl;
        server_name localhost;
        ssl_certificate {tls}/server.pem;
        ssl_certificate_key {tls}/server.key;
        ssl_protocols TLSv1.2 TLSv1.3;
        root {root};
        {limit_rate}
        location / {{ }}
    }}
}}
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", required=True)
    parser.add_argument("--state", required=True)
    parser.add_argument("--ca-dir")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--limit-rate", help="nginx limit_rate per connection, e.g. 10m")
    parser.add_argument("--access-log", action="store_true")
    args = parser.parse_args()

    state = os.path.abspath(args.state)
    os.makedirs(state, exist_ok=True)
    tls = os.path.abspath(serverlife.certificates(state, args.ca_dir))
    done = threading.Event()
    serverlife.end_with_parent(done.set)

    conf = os.path.join(state, "nginx.conf")
    error_log = os.path.join(state, "error.log")

    def launch(port):
        with open(conf, "w", encoding="utf-8") as out:
            out.write(CONFIG.format(
                state=state, tls=tls, port=port, root=os.path.abspath(args.root),
                access_log=(state + "/access.log") if args.access_log else "off",
                limit_rate=("limit_rate %s;" % args.limit_rate) if args.limit_rate else ""))
        return subprocess.Popen(["nginx", "-p", state, "-c", conf, "-e", error_log],
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)

    started = serverlife.start_listening(launch, args.port)
    if not started:
        if args.port:
            sys.stderr.write(open(error_log, encoding="utf-8").read())
        return 1
    nginx, port = started
    serverlife.announce(port, os.path.join(tls, "ca.pem"))
    serverlife.serve_until(done, nginx)
    return 0


if __name__ == "__main__":
    sys.exit(main())
