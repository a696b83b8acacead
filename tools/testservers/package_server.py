#!/usr/bin/env python3
"""The installer's package server on loopback: the remote configuration and the signed packages
over HTTPS from nginx, with a certificate authority made for the run.

    package_server.py --packages DIR --config-template CONFIG.INI --state DIR
                      [--write-config PATH ...] [--port N] [--limit-rate R] [--detached]

Serves DIR's corvexa-setup.exe and framework-web-installer.exe (the build's signed packages,
<build>/bin/packages) and /app_config/vcx/cx-update-checking.ini naming them. Writes a copy of
CONFIG.INI with `config_host` (127.0.0.1:PORT) and `ca_bundle` (the authority, absolute)
set to STATE/skin_anima/Config.ini and to every --write-config PATH, and the same values as
shell assignments to STATE/server.env (VCX_CONFIG_HOST, VCX_CA_BUNDLE, VCX_CONFIG_INI,
VCX_PACKAGE_URL). Then prints "READY <port> <CA file> <Config.ini>" and serves until
SIGTERM/SIGINT or, unless --detached, until its starter ends.
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import threading

import serverlife

HERE = os.path.dirname(os.path.abspath(__file__))
PACKAGES = ("corvexa-setup.exe", "framework-web-installer.exe")
CONFIG_PATH = "app_config/vcx/cx-update-checking.ini"


def remote_ini(base):
    return ("[VeltranoCorvexa]\r\n"
            "DownLoadUrl=%s/offline.html\r\n"
            "FrameworkUrl=%s/framework-web-installer.exe\r\n"
            "CheckUpdateDownLoadUrl=%s/corvexa-setup.exe\r\n") % (base, base, base)


def configured(template, host, ca_file):
    """The Config.ini text with config_host and ca_bundle replaced (or added)."""
    with open(template, encoding="utf-8") as source:
        lines = [line for line in source.read().splitlines()
                 if not re.match(r"\s*(config_host|ca_bundle)\s*=", line)]
    section = next((i for i, line in enumerate(lines) if line.strip().lower() == "[config]"),
                   None)
    if section is None:
        lines.insert(0, "[Config]")
        section = 0
    lines[section + 1:section + 1] = ["config_host=" + host, "ca_bundle=" + ca_file]
    return "\n".join(lines) + "\n"


def write_file(path, text):
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    temporary = path + ".tmp"
    with open(temporary, "w", encoding="utf-8", newline="") as out:
        out.write(text)
    os.replace(temporary, path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--packages", required=True)
    parser.add_argument("--config-template", required=True)
    parser.add_argument("--state", required=True)
    parser.add_argument("--write-config", action="append", default=[])
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--limit-rate")
    parser.add_argument("--detached", action="store_true",
                        help="keep serving when the starter ends (stop it with SIGTERM)")
    args = parser.parse_args()

    state = os.path.abspath(args.state)
    root = os.path.join(state, "root")
    os.makedirs(os.path.join(root, os.path.dirname(CONFIG_PATH)), exist_ok=True)
    for name in PACKAGES:
        shutil.copy2(os.path.join(args.packages, name), os.path.join(root, name))
    with open(args.config_template, encoding="utf-8") as source:
        source.read()  # fail early on a missing template

    command = [sys.executable, os.path.join(HERE, "nginx_https.py"), "--root", root,
               "--state", os.path.join(state, "nginx")]
    if args.port:
        command += ["--port", str(args.port)]
    if args.limit_rate:
        command += ["--limit-rate", args.limit_rate]
    nginx = subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
    ready = nginx.stdout.readline().split()
    if len(ready) != 3 or ready[0] != "READY":
        nginx.kill()
        sys.stderr.write("package_server: nginx did not start\n")
        return 1
    port, ca_file = int(ready[1]), os.path.abspath(ready[2])
    host = "127.0.0.1:%d" % port
    base = "https://" + host

    write_file(os.path.join(root, CONFIG_PATH), remote_ini(base))
    config_text = configured(args.config_template, host, ca_file)
    config_ini = os.path.join(state, "skin_anima", "Config.ini")
    for path in [config_ini] + args.write_config:
        write_file(path, config_text)
    write_file(os.path.join(state, "server.env"),
               "VCX_CONFIG_HOST=%s\nVCX_CA_BUNDLE=%s\nVCX_CONFIG_INI=%s\nVCX_PACKAGE_URL=%s\n"
               % (host, ca_file, config_ini, base))

    done = threading.Event()
    if args.detached:
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            signal.signal(sig, lambda *_: done.set())
    else:
        serverlife.end_with_parent(done.set)
    sys.stdout.write("READY %d %s %s\n" % (port, ca_file, config_ini))
    sys.stdout.flush()
    serverlife.serve_until(done, nginx)
    return 0


if __name__ == "__main__":
    sys.exit(main())
