"""What the loopback servers share: a free port, the certificate folder, the ready line, and
ending when the process that started them ends (so a crashed test leaves nothing behind)."""
import os
import signal
import socket
import subprocess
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


def accepts(port):
    """Whether something accepts connections on the loopback port."""
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=0.2):
            return True
    except OSError:
        return False


def start_listening(launch, port=0, attempts=20):
    """Starts a server made by launch(port) and returns (process, port) once it accepts
    connections, or None. On a free port another process may take the port between the
    probe and the server's bind, so a server that ends or never listens is tried again on
    another one; a given port is tried once."""
    for _ in range(attempts):
        chosen = port or free_port()
        server = launch(chosen)
        deadline = time.monotonic() + 10
        while server.poll() is None and not accepts(chosen) and time.monotonic() < deadline:
            time.sleep(0.02)
        if server.poll() is None and accepts(chosen):
            return server, chosen
        server.kill()
        server.wait()
        if port:
            return None
    return None


def serve_until(done, server):
    """Waits until done is set or the server ends by itself, then ends the server: SIGTERM,
    and SIGKILL when it is still there after five seconds."""
    while not done.wait(0.2) and server.poll() is None:
        pass
    if server.poll() is None:
        server.terminate()
        try:
            server.wait(5)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()
