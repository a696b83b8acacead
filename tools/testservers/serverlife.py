"""What the loopback servers share: a free port, the certificate folder, the ready line, and
ending when the process that started them ends (so a crashed test leaves nothing behind)."""
import os
import signal
import socket
import sys
import threading
import time

import test_ca


def free_port():
    """A loopback port that was free a moment ago (the caller binds it right away)."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def certificates(state, ca_dir):
    """The folder holding ca.pem, server.pem and server.key; made fresh unless given."""
    if ca_dir:
        return ca_dir
    folder = os.path.join(state, "tls")
    test_ca.make_certificates(folder)
    return folder


def announce(port, ca_file):
    """The one line a starter waits for: READY <port> <CA file>."""
    sys.stdout.write("READY %d %s\n" % (port, ca_file))
    sys.stdout.flush()


def end_with_parent(on_end):
    """Calls on_end when the starting process goes away or a termination signal arrives."""
    parent = os.getppid()

    def watch():
        while os.getppid() == parent:
            time.sleep(0.2)
        on_end()

    threading.Thread(target=watch, daemon=True).start()
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, lambda *_: on_end())
