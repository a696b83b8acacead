"""What the installer's end-to-end tests and the demo share: an X server (Xvfb) with a window
manager (openbox), a private machine for the real program (home and Downloads, registry store,
runtime folder, installation base, its own copy of the program and skin with a Config.ini
pointing at a loopback server), the loopback servers, and the program with its output lines.

Every wait is bounded and waits for something (a window, a line, a file); nothing is left
running: each object stops what it started, by process id."""

import os
import queue
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
TESTSERVERS = os.path.join(SOURCE, "tools", "testservers")

# Places of the controls the scripts click, in client coordinates of their windows (from the
# skin's layouts).
MAIN_INSTALL_NOW = (325, 323)
DIALOG_QUIT = (256, 203)
DIALOG_CANCEL = (384, 203)
DOWNLOAD_CLOSE = (630, 20)
DOWNLOAD_START_NOW = (325, 459)
DOWNLOAD_RETRY = (208, 460)
DOWNLOAD_OFFLINE = (417, 460)
DOWNLOAD_ERROR_CLOSE = (208, 460)

# The uninstall entry the product's installer writes (32-bit view).
UNINSTALL_KEY = ("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                 "VT-CX-5B0D8E47-C13A-4A92-B7E6-0F4C91D2E385_is1")

MAIN_TITLE = "Online installation"
DOWNLOAD_TITLE = "Online Download"


# A loaded machine (the whole suite on two cores) can take long to bring up a display.
STARTUP_TIMEOUT = float(os.environ.get("VCX_X_STARTUP_TIMEOUT", "90"))


def wait_until(condition, timeout, what, interval=0.1):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TimeoutError(f"{what} (waited {timeout} s)")
        time.sleep(interval)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def _end_with_starter():
    """In the child: SIGTERM when the process that started it dies (even by SIGKILL, as
    when CTest's timeout ends a test), so nothing started here outlives the driver."""
    import ctypes
    pr_set_pdeathsig = 1
    ctypes.CDLL(None, use_errno=True).prctl(pr_set_pdeathsig, signal.SIGTERM, 0, 0, 0)


class Processes:
    """Processes started here, ended by their own ids (their groups), newest first."""

    def __init__(self):
        self.started = []

    def start(self, argv, **kwargs):
        proc = subprocess.Popen(argv, start_new_session=True, preexec_fn=_end_with_starter,
                                **kwargs)
        self.started.append(proc)
        return proc

    def stop_all(self):
        for proc in reversed(self.started):
            stop(proc)
        self.started.clear()


def stop(proc, timeout=10):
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


class XSession:
    """Xvfb on a display of its choosing with openbox running; Processes ends both."""

    def __init__(self, processes, log_dir, width=1280, height=800):
        self.processes = processes
        # Xvfb picks a free display itself and names it on a pipe: choosing a number here
        # would race with other servers starting on the machine.
        read_end, write_end = os.pipe()
        processes.start(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                         f"{width}x{height}x24", "-nolisten", "tcp"], pass_fds=(write_end,),
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as named:
            self.display = int(named.readline().strip() or -1)
        if self.display < 0:
            raise RuntimeError("Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=f":{self.display}")
        self.env.pop("SDL_VIDEODRIVER", None)
        wait_until(lambda: subprocess.run(["xdpyinfo"], env=self.env, capture_output=True)
                   .returncode == 0, STARTUP_TIMEOUT, "Xvfb answers")
        # The window manager first: it must place and decorate nothing before the program.
        # openbox now and then fails to open a display that has just answered; a window manager
        # that ended is started again rather than waited for.
        log_path = os.path.join(log_dir, "openbox.log")
        for attempt in range(3):
            with open(log_path, "w") as log:
                openbox = processes.start(["openbox", "--sm-disable"], env=self.env, stdout=log,
                                          stderr=log)
            try:
                wait_until(lambda: openbox.poll() is not None or
                           "_NET_SUPPORTING_WM_CHECK(WINDOW)" in subprocess.run(
                               ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                               capture_output=True, text=True).stdout,
                           STARTUP_TIMEOUT, "openbox runs")
            except Exception:
                with open(log_path, errors="replace") as log:
                    print("openbox said:", log.read()[-2000:], flush=True)
                raise
            if openbox.poll() is None:
                break
            with open(log_path, errors="replace") as log:
                print("openbox ended at start, again:", log.read()[-500:], flush=True)
            time.sleep(0.5)
        else:
            raise RuntimeError("openbox did not stay running")

    def xdo(self, *args):
        done = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                              timeout=20)
        return done.stdout.strip() if done.returncode == 0 else ""

    def window(self, title, pid=None, timeout=30):
        """The visible window with this title once the window manager has placed it."""
        last = [None, None]

        def found():
            ids = self.xdo("search", "--onlyvisible", "--name", f"^{re.escape(title)}$").split()
            current = ids[-1] if ids else None
            where = self.origin(current) if current else None
            steady = current is not None and where is not None and last == [current, where]
            last[:] = [current, where]
            return current if steady else None

        return wait_until(found, timeout, f"window '{title}'", interval=0.3)

    def has_window(self, title):
        return bool(self.xdo("search", "--onlyvisible", "--name", f"^{re.escape(title)}$"))

    def origin(self, window):
        match = re.search(r"Position: (-?\d+),(-?\d+)", self.xdo("getwindowgeometry", window))
        return (int(match.group(1)), int(match.group(2))) if match else None

    def click(self, window, point):
        x0, y0 = self.origin(window)
        self.xdo("mousemove", "--sync", str(x0 + point[0]), str(y0 + point[1]))
        time.sleep(0.05)
        self.xdo("click", "1")

    def key(self, window, keys):
        self.xdo("windowactivate", "--sync", window)
        self.xdo("key", "--window", window, keys)

    def screenshot(self, path):
        subprocess.run(["import", "-window", "root", path], env=self.env, timeout=30,
                       capture_output=True)
        return path


class Output:
    """The program's output lines, read on a thread; waits are bounded."""

    def __init__(self, stream, echo=None):
        self.lines = []
        self.lock = threading.Lock()
        self.echo = echo
        threading.Thread(target=self._read, args=(stream,), daemon=True).start()

    def _read(self, stream):
        for raw in stream:
            line = raw.decode("utf-8", "replace").rstrip("\n")
            if self.echo:
                self.echo(line)
            with self.lock:
                self.lines.append(line)

    def find(self, pattern, start=0):
        regex = re.compile(pattern)
        with self.lock:
            for index in range(start, len(self.lines)):
                if regex.search(self.lines[index]):
                    return index + 1
        return 0

    def wait(self, pattern, timeout=30, start=0):
        return wait_until(lambda: self.find(pattern, start), timeout, f"a line /{pattern}/")

    def count(self, pattern):
        regex = re.compile(pattern)
        with self.lock:
            return sum(1 for line in self.lines if regex.search(line))


class Servers:
    """One certificate authority for the run, nginx over a folder and the fault server, on
    loopback ports chosen in advance (so a server can come back on the same address)."""

    def __init__(self, processes, root):
        self.processes = processes
        self.root = root
        self.tls = os.path.join(root, "tls")
        subprocess.run(["python3", os.path.join(TESTSERVERS, "test_ca.py"), self.tls],
                       check=True, capture_output=True)
        self.ca_file = os.path.join(self.tls, "ca.pem")
        self.served = os.path.join(root, "served")
        os.makedirs(os.path.join(self.served, "app_config", "vcx"), exist_ok=True)
        self.nginx_port = free_port()
        self.nginx = None

    def base(self):
        return f"https://127.0.0.1:{self.nginx_port}"

    def write_remote_ini(self, product, framework, offline=None):
        text = "[VeltranoCorvexa]\r\n"
        text += f"DownLoadUrl={offline or self.base() + '/offline.html'}\r\n"
        if framework:
            text += f"FrameworkUrl={framework}\r\n"
        if product:
            text += f"CheckUpdateDownLoadUrl={product}\r\n"
        with open(os.path.join(self.served, "app_config", "vcx", "cx-update-checking.ini"),
                  "w", newline="") as out:
            out.write(text)

    def serve(self, source, name=None):
        target = os.path.join(self.served, name or os.path.basename(source))
        shutil.copy2(source, target)
        return target

    def start_nginx(self, limit_rate=None, access_log=False):
        argv = ["python3", os.path.join(TESTSERVERS, "nginx_https.py"), "--root", self.served,
                "--state", os.path.join(self.root, "nginx"), "--ca-dir", self.tls,
                "--port", str(self.nginx_port)]
        if limit_rate:
            argv += ["--limit-rate", limit_rate]
        if access_log:
            argv.append("--access-log")
        self.nginx = self._start(argv)

    def access_log(self):
        """nginx's access log lines ("combined" format), when started with access_log."""
        try:
            with open(os.path.join(self.root, "nginx", "access.log"), errors="replace") as log:
                return log.read().splitlines()
        except FileNotFoundError:
            return []

    def body_bytes_sent(self, part):
        """The body bytes nginx logged for the GET requests whose line holds `part`, cut-off
        transfers included (nginx logs them once it notices the connection ended)."""
        total = 0
        for line in self.access_log():
            # ... "GET /path HTTP/1.1" STATUS BYTES "referrer" "agent"
            match = re.search(r'"GET ([^"]*)" (\d+) (\d+)', line)
            if match and part in match.group(1):
                total += int(match.group(3))
        return total

    def logged_gets(self, part):
        return sum(1 for line in self.access_log() if re.search(r'"GET [^"]*' + re.escape(part),
                                                              line))

    def stop_nginx(self):
        if self.nginx:
            stop(self.nginx)
            self.nginx = None

    def start_fault_server(self, body, script):
        state = os.path.join(self.root, "fault")
        os.makedirs(state, exist_ok=True)
        proc = self._start(["python3", os.path.join(TESTSERVERS, "fault_server.py"), "--body",
                            body, "--state", state, "--ca-dir", self.tls, "--script", script])
        return proc.ready_port, os.path.join(state, "requests.log")

    def _start(self, argv):
        proc = self.processes.start(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        ready = proc.stdout.readline().decode().split()
        if not ready or ready[0] != "READY":
            raise RuntimeError("server did not start: " + " ".join(argv))
        proc.ready_port = int(ready[1])
        return proc


class Machine:
    """A private machine for one run of the real program: its own copy of the program and
    skin (the program finds its skin beside itself), home, registry store, runtime folder and
    installation base."""

    def __init__(self, bin_dir, root):
        self.root = root
        self.bin_dir = bin_dir
        self.app = os.path.join(root, "app")
        os.makedirs(self.app, exist_ok=True)
        self.program = os.path.join(self.app, "vcx-online-installer")
        shutil.copy2(os.path.join(bin_dir, "vcx-online-installer"), self.program)
        shutil.copytree(os.path.join(bin_dir, "skin_anima"), os.path.join(self.app, "skin_anima"),
                        dirs_exist_ok=True)
        self.home = os.path.join(root, "home")
        self.downloads = os.path.join(self.home, "Downloads")
        self.registry = os.path.join(root, "registry")
        self.runtime = os.path.join(root, "runtime")
        self.programs = os.path.join(root, "programs")
        self.state = os.path.join(root, "state")
        for folder in (self.downloads, self.registry, self.runtime, self.programs):
            os.makedirs(folder, exist_ok=True)
        os.chmod(self.runtime, 0o700)

    def configure(self, config_host, ca_file):
        path = os.path.join(self.app, "skin_anima", "Config.ini")
        with open(path, encoding="utf-8") as source:
            lines = [line for line in source.read().splitlines()
                     if not re.match(r"\s*(config_host|ca_bundle)\s*=", line)]
        at = lines.index("[Config]") + 1
        lines[at:at] = [f"config_host={config_host}", f"ca_bundle={ca_file}"]
        with open(path, "w", encoding="utf-8") as out:
            out.write("\n".join(lines) + "\n")

    def env(self, base_env, language="en_US.UTF-8", **extra):
        env = dict(base_env, HOME=self.home, XDG_STATE_HOME=self.state,
                   VCX_REGISTRY_ROOT=self.registry, VCX_RUNTIME_DIR=self.runtime,
                   ProgramW6432=self.programs, LANG=language, LC_ALL=language,
                   VCX_STANDIN_SETUP_STEP_MS="60",
                   VCX_STANDIN_FRAMEWORK_STEP_MS="40")
        env.update(extra)
        return env

    def last_log_run(self):
        """The lines of the installer log's last run ([] when there is no log)."""
        try:
            with open(os.path.join(self.state, "veltrano-corvexa", "online-installer.log"),
                      encoding="utf-8") as log:
                lines = log.read().splitlines()
        except FileNotFoundError:
            return []
        starts = [i for i, line in enumerate(lines) if line.startswith("=== run ")]
        return lines[starts[-1]:] if starts else []

    def reg(self, *args):
        return subprocess.run([os.path.join(self.bin_dir, "vcx-reg"), *args],
                              env=dict(os.environ, VCX_REGISTRY_ROOT=self.registry),
                              capture_output=True, text=True)

    def product_folder(self):
        return os.path.join(self.programs, "VeltranoCorvexa")

    def installed_program(self):
        return os.path.join(self.product_folder(), "Veltrano Corvexa")

    def product_pids(self):
        """Running processes of the installed demo product of this machine."""
        pids = []
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    if os.readlink(f"/proc/{entry}/exe") == self.installed_program():
                        pids.append(int(entry))
                except OSError:
                    pass
        return pids

    def end_product(self):
        for pid in self.product_pids():
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass


class Program:
    """The real installer with its output lines."""

    def __init__(self, processes, machine, env, echo=None):
        self.proc = processes.start([machine.program], env=env, stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT)
        self.out = Output(self.proc.stdout, echo)

    def wait_exit(self, timeout=30):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None


class ScreenArea:
    """Reads a rectangle of the X screen straight through Xlib (a few milliseconds a read,
    where a screenshot program takes about a second), for catching the frames of a transition."""

    ZPixmap = 2
    AllPlanes = 0xFFFFFFFF

    def __init__(self, display_name):
        import ctypes
        import ctypes.util
        self.ctypes = ctypes
        self.xlib = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
        self.xlib.XOpenDisplay.restype = ctypes.c_void_p
        self.xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.xlib.XDefaultRootWindow.restype = ctypes.c_ulong
        self.xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.xlib.XGetImage.restype = ctypes.c_void_p
        self.xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                        ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                        ctypes.c_ulong, ctypes.c_int]
        self.xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = self.xlib.XOpenDisplay(display_name.encode())
        if not self.display:
            raise RuntimeError(f"cannot open display {display_name}")
        self.root = self.xlib.XDefaultRootWindow(self.display)

    def read(self, x, y, width, height):
        """The rectangle's pixels, 4 bytes each (blue, green, red, unused), rows top down."""
        ctypes = self.ctypes

        class XImage(ctypes.Structure):
            _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int),
                        ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
                        ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                        ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                        ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                        ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]

        pointer = self.xlib.XGetImage(self.display, self.root, x, y, width, height,
                                      self.AllPlanes, self.ZPixmap)
        if not pointer:
            return b""
        image = XImage.from_address(pointer)
        rows = []
        for row in range(height):
            start = image.data + row * image.bytes_per_line
            rows.append(ctypes.string_at(start, width * 4))
        # The image's own destroy function frees both the structure and its data.
        libc = ctypes.CDLL(None)
        libc.free(ctypes.c_void_p(image.data))
        libc.free(ctypes.c_void_p(pointer))
        return b"".join(rows)

    @staticmethod
    def write_png(pixels, width, height, path):
        """Writes pixels as read() gives them to a PNG file (through a PPM and convert)."""
        ppm = path + ".ppm"
        with open(ppm, "wb") as out:
            out.write(b"P6\n%d %d\n255\n" % (width, height))
            rgb = bytearray(width * height * 3)
            rgb[0::3] = pixels[2::4]
            rgb[1::3] = pixels[1::4]
            rgb[2::3] = pixels[0::4]
            out.write(rgb)
        subprocess.run(["convert", ppm, path], timeout=30, check=False)
        os.remove(ppm)

    def close(self):
        if self.display:
            self.xlib.XCloseDisplay(self.display)
            self.display = None
