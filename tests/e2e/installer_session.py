"""What the installer's end-to-end tests and the demo share: an X server (Xvfb) with a window
manager (openbox), a private machine for the real program (home and Downloads, registry store,
runtime folder, installation base, its own copy of the program and skin with a Config.ini
pointing at a loopback server), the loopback servers, and the program with its output lines.

Every wait is bounded and waits for something (a window, a line, a file); nothing is left
running: each object stops what it started, by process id."""

import hashlib
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
TESTSERVERS = os.path.join(SOURCE, "tools", "testservers")

sys.path.insert(0, os.path.join(SOURCE, "tests", "support"))
# The X session, the process owner and the checks are shared with the toolkit's display
# tests; the drivers of the end-to-end cases and the demo take them from here.
from xsession import Processes, XSession, check, failures, stop, wait_until  # noqa: E402,F401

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
PRODUCT = "corvexa-setup.exe"
DOWNLOAD_TITLE = "Online Download"


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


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

    def wait_product(self, program, timeout=20):
        """The demo product's processes once one runs; a time-out carries what the product
        printed (it shares the installer's output), which says whether it showed its window
        and why it ended."""
        try:
            return wait_until(self.product_pids, timeout, "the demo product runs")
        except TimeoutError as error:
            with program.out.lock:
                said = [line for line in program.out.lines
                        if line.startswith("demo product:") or "is installed." in line]
            raise TimeoutError(f"{error}; the product printed {said or 'nothing'}") from None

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


FRAMEWORK_KEY = "SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full"


class MachineCase:
    """One end-to-end case: a display, the package servers and a private machine in a
    folder of its own, all ended and removed by close()."""

    def __init__(self, name, prefix, processes, bin_dir):
        self.name = name
        self.processes = processes
        self.root = tempfile.mkdtemp(prefix=f"{prefix}-{name}-")
        self.shots = os.environ.get("VCX_E2E_SHOTS") or os.path.join(self.root, "shots")
        os.makedirs(self.shots, exist_ok=True)
        try:
            self.x = XSession(self.processes, self.root)
            self.servers = Servers(self.processes, os.path.join(self.root, "servers"))
            self.machine = Machine(bin_dir, os.path.join(self.root, "machine"))
        except BaseException:
            processes.stop_all()
            shutil.rmtree(self.root, ignore_errors=True)
            raise
        self.machine.configure(f"127.0.0.1:{self.servers.nginx_port}", self.servers.ca_file)

    def close(self):
        self.machine.end_product()
        self.processes.stop_all()
        shutil.rmtree(self.root, ignore_errors=True)

    def framework_present(self):
        self.machine.reg("set", "HKLM", FRAMEWORK_KEY, "Release", "REG_DWORD", "528040")


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as source:
        for block in iter(lambda: source.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def signed_product(bin_dir, path, size):
    """The product package grown to about `size` bytes by random padding before its payload
    (which changes nothing the stand-in installer reads) and signed with the build's key."""
    build = os.path.dirname(os.path.abspath(bin_dir))
    with open(os.path.join(build, "packages", "corvexa-setup.unsigned"), "rb") as source:
        bundle = source.read()
    payload = int.from_bytes(bundle[-16:-8], "little")
    at = len(bundle) - 16 - payload
    unsigned = path + ".unsigned"
    with open(unsigned, "wb") as out:
        out.write(bundle[:at])
        for left in range(max(0, size - len(bundle)), 0, -(1 << 20)):
            out.write(os.urandom(min(left, 1 << 20)))
        out.write(bundle[at:])
    subprocess.run([os.path.join(bin_dir, "package-signer"), "--key",
                    os.path.join(build, "keys", "publisher.key"), "--cert",
                    os.path.join(bin_dir, "skin_anima", "trust", "publisher.pem"), unsigned, path],
                   check=True, capture_output=True)
    os.remove(unsigned)
    return path


class ThrottledProduct:
    """The signed product grown to `size` bytes, alone in the configuration, served by nginx at
    `rate` with its access log; and what a run that was cut off left of it in Downloads."""

    def __init__(self, case, size, rate):
        self.case = case
        self.path = signed_product(case.machine.bin_dir, os.path.join(case.servers.served, PRODUCT),
                                   size)
        self.size = os.path.getsize(self.path)
        self.sent_before = 0
        case.servers.write_remote_ini(f"{case.servers.base()}/{PRODUCT}", None)
        case.servers.start_nginx(limit_rate=rate, access_log=True)

    def segments(self):
        downloads = self.case.machine.downloads
        return [os.path.join(downloads, n) for n in os.listdir(downloads)
                if n.startswith(PRODUCT + "_")]

    def on_disk(self):
        return sum(os.path.getsize(p) for p in self.segments() if os.path.exists(p))

    def missing_after_cut(self, run):
        """The bytes the cut-off `run` ("the killed run") left missing, once nginx has logged
        each cut-off transfer; its resume journal must be kept."""
        wait_until(lambda: self.case.servers.logged_gets(PRODUCT) == len(self.segments()), 30,
                   "nginx logged the cut-off transfers")
        missing = self.size - self.on_disk()
        check(os.path.exists(os.path.join(self.case.machine.downloads, PRODUCT + ".resume")),
              f"{run} kept its resume journal")
        self.sent_before = self.case.servers.body_bytes_sent(PRODUCT)
        return missing

    def check_only_missing_fetched(self, missing, run):
        fetched = self.case.servers.body_bytes_sent(PRODUCT) - self.sent_before
        check(missing <= fetched <= missing + missing // 50,
              f"{run} fetched {fetched} bytes for {missing} missing")


def run_case(make_case, drive):
    """Makes the case (`make_case(processes)`), drives it, always ends and removes what it
    started, and prints the verdict; the exit status for the test."""
    case = None
    processes = Processes()
    try:
        case = make_case(processes)
        drive(case)
    except (TimeoutError, RuntimeError) as error:
        if case is not None and hasattr(case, "x"):
            case.shot("timeout")
        check(False, str(error))
    finally:
        if case:
            case.close()
        processes.stop_all()
    print(f"{len(failures)} failed" if failures else "passed", flush=True)
    return 1 if failures else 0
