"""An X server (Xvfb) with a window manager (openbox) for driving the real programs through
xdotool: the toolkit's and the options window's display tests, the installer's end-to-end
cases and the demo all use this one.

What made such runs fail on a busy machine is handled here, once:
- The display number. Guessing a free one from the lock files races with every X server
  started meanwhile (other display tests of a parallel run, other work trees): two servers
  pick the same number, one fails, and its test talks to the other's server until that one
  ends. Xvfb picks the number itself (-displayfd), taking its lock atomically, and names it
  once it accepts connections.
- Readiness of the window manager. It is ready once the root window names its check window
  and that window names itself (_NET_SUPPORTING_WM_CHECK); on a loaded machine that takes
  far longer than on an idle one, so the wait is long (VCX_X_STARTUP_TIMEOUT seconds), and a
  server that died is reported at once with what it printed.
- openbox now and then fails to open a display that has just answered and ends at once; a
  window manager that ended at start is started again rather than waited for.
- Nothing outlives the driver: every process started here runs in its own group, is ended by
  that group's id, and gets SIGTERM when the driver dies (even by SIGKILL, as when CTest's
  timeout ends a test).
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

# A loaded machine (the whole suite on two cores) can take long to bring up a display.
STARTUP_TIMEOUT = float(os.environ.get("VCX_X_STARTUP_TIMEOUT", "90"))
WINDOW_MANAGER_ATTEMPTS = 3
# What a display test found wrong; it fails when this is not empty at the end.
failures = []


def check(condition, what):
    """Prints "ok" or "FAIL" with what was checked; a failed check is kept in failures."""
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def wait_until(condition, timeout, what, interval=0.1):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TimeoutError(f"{what} (waited {timeout} s)")
        time.sleep(interval)


def process_report(pid, lines=80):
    """What a process that did not do what was awaited is doing: its state and each thread's
    stack, for the log of a test that timed out (a hang that could not be made again by hand
    is then still explained)."""
    try:
        with open(f"/proc/{pid}/status") as status:
            state = next((line.strip() for line in status if line.startswith("State:")), "")
    except OSError:
        return f"process {pid} has ended"
    try:
        done = subprocess.run(["gdb", "-p", str(pid), "-batch", "-ex", "thread apply all bt"],
                              capture_output=True, text=True, timeout=60)
        stacks = [line for line in done.stdout.splitlines() if line.startswith(("#", "Thread"))]
    except (OSError, subprocess.TimeoutExpired) as error:
        stacks = [f"no stacks: {error}"]
    return "\n".join([f"process {pid}: {state}"] + stacks[:lines])


# SIGTERM reaches a started program when the test that started it dies. Set by setpriv
# before it runs the program: Python's own hook in the forked child may deadlock once the
# test has reader threads.
END_WITH_STARTER = [shutil.which("setpriv") or "/usr/bin/setpriv", "--pdeathsig", "TERM", "--"]


def stop(proc, timeout=10):
    """Ends a process started here and everything in its group: SIGTERM, then SIGKILL."""
    if proc.poll() is not None:
        return
    try:
        os.killpg(proc.pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    try:
        proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()


class Processes:
    """Processes started here, ended by their own ids (their groups), newest first."""

    def __init__(self):
        self.started = []

    def start(self, argv, **kwargs):
        proc = subprocess.Popen(END_WITH_STARTER + list(argv), start_new_session=True,
                                **kwargs)
        self.started.append(proc)
        return proc

    def stop_all(self):
        for proc in reversed(self.started):
            stop(proc)
        self.started.clear()


def _tail(path, size=2000):
    try:
        with open(path, errors="replace") as text:
            return text.read()[-size:].strip()
    except OSError:
        return ""


class XSession:
    """Xvfb on a display of its choosing with openbox running, started when made.

    With `processes` given, that owner ends the server, the window manager and the programs
    started here; without, the session owns them and ends them on close() (or when a `with`
    block is left). Logs go to `log_dir` when given (kept), otherwise to temporary files
    removed on close(). `resources` become the root window's RESOURCE_MANAGER, as xrdb would
    load them (Xft.dpi, for example)."""

    def __init__(self, processes=None, log_dir=None, width=1280, height=800, resources=None):
        self.owned = processes is None
        self.processes = processes or Processes()
        self.log_dir = log_dir
        self.temporary_logs = []
        self.procs = []
        self.display = None
        self.env = dict(os.environ)
        try:
            self._start_server(width, height)
            self._start_window_manager()
            if resources:
                # Set while openbox holds the server, so it outlives any client that comes
                # and goes.
                subprocess.run(["xprop", "-root", "-f", "RESOURCE_MANAGER", "8s", "-set",
                                "RESOURCE_MANAGER", resources], env=self.env, check=True,
                               timeout=30)
        except BaseException:
            self.close()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        """Ends what this session started, newest first, and removes its temporary logs."""
        for proc in reversed(self.procs):
            stop(proc)
        self.procs = []
        if self.owned:
            self.processes.stop_all()
        for name in self.temporary_logs:
            try:
                os.unlink(name)
            except OSError:
                pass
        self.temporary_logs = []

    def start(self, argv, **kwargs):
        """Starts a program on this display (the session's environment unless `env` is given)."""
        proc = self.processes.start(argv, env=kwargs.pop("env", self.env), **kwargs)
        self.procs.append(proc)
        return proc

    def _log_path(self, name):
        if self.log_dir:
            return os.path.join(self.log_dir, f"{name}.log")
        with tempfile.NamedTemporaryFile(prefix=f"vcx-{name}-", suffix=".log",
                                         delete=False) as log:
            self.temporary_logs.append(log.name)
            return log.name

    def _start_server(self, width, height):
        log_path = self._log_path("xvfb")
        read_end, write_end = os.pipe()
        try:
            with open(log_path, "w") as log:
                server = self.start(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                     f"{width}x{height}x24", "-nolisten", "tcp", "-noreset"],
                                    env=os.environ, pass_fds=(write_end,),
                                    stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        finally:
            os.close(write_end)
        # Xvfb writes the number and a line break once it listens; the pipe ends early only
        # when it died.
        number = b""
        deadline = time.monotonic() + STARTUP_TIMEOUT
        try:
            os.set_blocking(read_end, False)
            while not number.endswith(b"\n"):
                if server.poll() is not None:
                    raise RuntimeError(f"Xvfb ended with {server.returncode}: {_tail(log_path)}")
                if time.monotonic() > deadline:
                    raise RuntimeError(f"Xvfb named no display within {STARTUP_TIMEOUT:.0f} s")
                try:
                    number += os.read(read_end, 32)
                except BlockingIOError:
                    time.sleep(0.05)
        finally:
            os.close(read_end)
        self.display = int(number)
        self.env = dict(os.environ, DISPLAY=f":{self.display}", LANG="C.UTF-8")
        self.env.pop("SDL_VIDEODRIVER", None)
        self.env.pop("WAYLAND_DISPLAY", None)
        wait_until(lambda: subprocess.run(["xdpyinfo"], env=self.env, capture_output=True,
                                          timeout=30).returncode == 0,
                   STARTUP_TIMEOUT, "Xvfb answers")

    def _start_window_manager(self):
        # The window manager first: it must place and decorate nothing before the program.
        log_path = self._log_path("openbox")
        for _ in range(WINDOW_MANAGER_ATTEMPTS):
            with open(log_path, "w") as log:
                manager = self.start(["openbox", "--sm-disable"], stdin=subprocess.DEVNULL,
                                     stdout=log, stderr=log)
            deadline = time.monotonic() + STARTUP_TIMEOUT
            while manager.poll() is None and not self._window_manager_ready():
                if time.monotonic() > deadline:
                    raise RuntimeError(f"openbox was not ready within {STARTUP_TIMEOUT:.0f} s: "
                                       f"{_tail(log_path)}")
                time.sleep(0.2)
            if manager.poll() is None:
                return
            print(f"openbox ended at start with {manager.returncode}, again: "
                  f"{_tail(log_path, 500)}", flush=True)
            time.sleep(0.5)
        raise RuntimeError(f"openbox did not stay running: {_tail(log_path)}")

    def _window_manager_ready(self):
        check_window = self._check_window("-root")
        return check_window is not None and self._check_window("-id", check_window) == check_window

    def _check_window(self, *target):
        try:
            done = subprocess.run(["xprop", *target, "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                  capture_output=True, text=True, timeout=30)
        except subprocess.TimeoutExpired:
            return None
        marker = "window id # "
        if done.returncode != 0 or marker not in done.stdout:
            return None
        return done.stdout.split(marker, 1)[1].split()[0].strip(",")

    def xdo(self, *args):
        """xdotool's output, or "" when it failed (what it said is printed)."""
        done = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                              timeout=20)
        if done.returncode != 0:
            # One line is enough: a window that closed meanwhile makes Xlib print a whole report.
            said = done.stderr.strip().splitlines()
            if said:
                print("xdotool " + " ".join(args) + ": " + said[0], flush=True)
            return ""
        return done.stdout.strip()

    def window(self, title, pid=None, timeout=30, proc=None):
        """The visible window with this title (of this process, when given), once the window
        manager has stopped placing it: the same window at the same place twice running.
        With `proc` (a started program), the wait ends at once when the program has ended."""
        pid = pid or (proc.pid if proc else None)
        search = ["search", "--onlyvisible"] + (["--pid", str(pid)] if pid else [])
        last = [None, None]

        def steady():
            if proc is not None and proc.poll() is not None:
                raise RuntimeError(f"the program ended ({proc.returncode}) before window "
                                   f"'{title}'")
            ids = self.xdo(*search, "--name", f"^{re.escape(title)}$").split()
            current = ids[-1] if ids else None
            where = self.origin(current) if current else None
            settled = where is not None and last == [current, where]
            last[:] = [current, where]
            return current if settled else None

        try:
            return wait_until(steady, timeout, f"window '{title}'", interval=0.3)
        except TimeoutError:
            if pid:
                print(process_report(pid), flush=True)
            raise

    def has_window(self, title):
        return bool(self.xdo("search", "--onlyvisible", "--name", f"^{re.escape(title)}$"))

    def _placement(self, window):
        text = self.xdo("getwindowgeometry", window)
        where = re.search(r"Position: (-?\d+),(-?\d+)", text)
        size = re.search(r"Geometry: (\d+)x(\d+)", text)
        if not where or not size:
            return None
        return tuple(int(n) for n in where.groups() + size.groups())

    def origin(self, window):
        """Where the window's client area is on the screen, as read once; None when unknown."""
        placement = self._placement(window)
        return placement[:2] if placement else None

    def geometry(self, window):
        """(x, y, width, height) of a window, once the window manager has stopped moving it."""
        last = None
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            now = self._placement(window)
            if now is not None and now == last:
                return now
            last = now
            time.sleep(0.3)
        return last

    def move_pointer(self, x, y, timeout=15):
        """Moves the pointer to (x, y) on the screen and waits until the server reports it
        there. The move is sent again each second: on a loaded machine a move has gone
        missing, and xdotool's own --sync then waits for ever."""
        sent = [0.0]

        def arrived():
            if time.monotonic() - sent[0] >= 1.0:
                self.xdo("mousemove", str(x), str(y))
                sent[0] = time.monotonic()
            where = dict(line.split("=", 1) for line in
                         self.xdo("getmouselocation", "--shell").splitlines() if "=" in line)
            return where.get("X") == str(x) and where.get("Y") == str(y)

        wait_until(arrived, timeout, f"the pointer at {x},{y}", interval=0.05)

    def click(self, window, point):
        x0, y0 = self.origin(window)
        self.move_pointer(x0 + point[0], y0 + point[1])
        time.sleep(0.05)
        self.xdo("click", "1")

    def press(self, keys, window=None):
        """A key combination, to `window` or to the window that has the keyboard."""
        self.xdo("key", *(["--window", window] if window else []), keys)
        # On a loaded machine the window manager's grab can leave the press of a combination
        # it acts on (Alt+F4) without its release; the server's autorepeat then acts on it
        # twenty times a second. Every key of the combination is let go for certain.
        self.xdo("keyup", *reversed(keys.split("+")))

    def key(self, window, keys):
        self.xdo("windowactivate", "--sync", window)
        self.press(keys, window)

    def screenshot(self, path, window=None, margin=8):
        """A picture of the screen, or of a window and a margin around it."""
        argv = ["import", "-window", "root"]
        if window:
            x, y, w, h = self.geometry(window)
            argv += ["-crop", f"{w + 2 * margin}x{h + 2 * margin}+{max(x - margin, 0)}+"
                     f"{max(y - margin, 0)}"]
        subprocess.run(argv + ["+repage", path], env=self.env, timeout=30, capture_output=True)
        return path
