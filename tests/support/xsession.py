"""An X server of the test's own (Xvfb) with a window manager (openbox) that is ready for
windows, for tests that drive real programs. Use it as a context manager:

    sys.path.insert(0, <folder of this file>)
    from xsession import XSession
    with XSession() as x:
        subprocess.Popen([...], env=x.env)

Two things made such tests fail on a busy machine, and this is where they are handled:
- The display number. Guessing a free one from the lock files races with every other
  X server started meanwhile (other tests, other work trees): two servers pick the same
  number, one fails, and its test talks to the other one's server until that ends. Xvfb
  chooses the number itself here (-displayfd), taking its lock atomically, and says which
  one once it accepts connections.
- Readiness. The window manager is ready once its check window exists and names itself
  (the _NET_SUPPORTING_WM_CHECK property of the root window points at a window carrying
  the same property); on a loaded machine that can take far longer than on an idle one,
  so the wait is long, and a window manager that died is reported at once with its output.
"""

import os
import subprocess
import tempfile
import time

STARTUP_TIMEOUT = float(os.environ.get("VCX_X_STARTUP_TIMEOUT", "90"))


class XSessionError(RuntimeError):
    pass


class XSession:
    def __init__(self, width=1280, height=800, window_manager=True, timeout=STARTUP_TIMEOUT):
        self.size = f"{width}x{height}x24"
        self.window_manager = window_manager
        self.timeout = timeout
        self.display = None
        self.env = None
        self._procs = []
        self._logs = []

    def __enter__(self):
        try:
            self._start_server()
            if self.window_manager:
                self._start_window_manager()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def _log_file(self, name):
        log = tempfile.NamedTemporaryFile(prefix=f"vcx-{name}-", suffix=".log", delete=False)
        self._logs.append(log.name)
        return log

    def _start_server(self):
        read_end, write_end = os.pipe()
        log = self._log_file("xvfb")
        try:
            server = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.size,
                 "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        finally:
            os.close(write_end)
            log.close()
        self._procs.append(server)
        number = self._read_display_number(read_end, server)
        self.display = f":{number}"
        self.env = dict(os.environ, DISPLAY=self.display)
        self.env.pop("SDL_VIDEODRIVER", None)
        self.env.pop("WAYLAND_DISPLAY", None)

    def _read_display_number(self, read_end, server):
        # Xvfb writes the number and a line break once it listens; an early end of the pipe
        # means it died.
        deadline = time.monotonic() + self.timeout
        text = b""
        try:
            os.set_blocking(read_end, False)
            while not text.endswith(b"\n"):
                if server.poll() is not None:
                    raise XSessionError(f"Xvfb ended with {server.returncode}: {self._tail(0)}")
                if time.monotonic() > deadline:
                    raise XSessionError(f"Xvfb gave no display within {self.timeout:.0f} s")
                try:
                    chunk = os.read(read_end, 32)
                except BlockingIOError:
                    time.sleep(0.05)
                    continue
                if not chunk:
                    time.sleep(0.05)
                    continue
                text += chunk
        finally:
            os.close(read_end)
        return int(text.strip())

    def _start_window_manager(self):
        log = self._log_file("openbox")
        try:
            manager = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                       stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        finally:
            log.close()
        self._procs.append(manager)
        deadline = time.monotonic() + self.timeout
        while not self._window_manager_ready():
            if manager.poll() is not None:
                raise XSessionError(f"openbox ended with {manager.returncode}: {self._tail(1)}")
            if time.monotonic() > deadline:
                raise XSessionError(f"openbox was not ready within {self.timeout:.0f} s")
            time.sleep(0.2)

    def _window_manager_ready(self):
        check = self._property("-root")
        if not check:
            return False
        # The root names the check window; the check window must name itself.
        return self._property("-id", check) == check

    def _property(self, *target):
        try:
            done = subprocess.run(["xprop", *target, "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                  capture_output=True, text=True, timeout=30)
        except subprocess.TimeoutExpired:
            return None
        marker = "window id # "
        if done.returncode != 0 or marker not in done.stdout:
            return None
        return done.stdout.split(marker, 1)[1].split()[0].strip(",")

    def _tail(self, index):
        try:
            with open(self._logs[index], errors="replace") as log:
                return log.read()[-2000:].strip()
        except (OSError, IndexError):
            return ""

    def close(self):
        for proc in reversed(self._procs):
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        self._procs = []
        for name in self._logs:
            try:
                os.unlink(name)
            except OSError:
                pass
        self._logs = []
