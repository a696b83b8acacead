#!/usr/bin/env python3
"""The distributable on a stock desktop: a Debian 12 root file system holding a minimal base
plus only the runtime libraries the README lists (scripts/dist-root.sh, cached), the file
made by scripts/dist.sh the way a publisher makes it (its own Config.ini naming a loopback
package server, its own certificate), run in that root under Xvfb with openbox on the host:

- ldd of the file resolves every library in the root, and each library the file names
  itself comes from a package of the list;
- the file alone, with no skin folder beside it, shows the options window, and Install Now
  leads through the download and both installers to the finished page.

    dist_stock_desktop_test.py      (VCX_BIN_DIR names a normal build's bin folder: its
                                     signed stand-in packages and its publisher certificate)

The root is entered through a private mount namespace: a throw-away layer over the cached
root (so every run starts from the same files), /proc, /dev, the X socket folder and the
test's own folder bound in. Screenshots go to $VCX_DIST_SHOTS."""

import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))

from installer_session import (MAIN_INSTALL_NOW, MAIN_TITLE, DOWNLOAD_TITLE, Output,  # noqa: E402
                               Processes, Servers, XSession, check, failures)

BIN_DIR = os.environ.get("VCX_BIN_DIR", "")
PACKAGES = os.path.join(BIN_DIR, "packages")
PRODUCT = "corvexa-setup.exe"
FRAMEWORK = "framework-web-installer.exe"
RUNTIME_LIST = os.path.join(SOURCE, "scripts", "dist-runtime-packages.txt")

# Mounts the throw-away layer and what the program needs from the host, then runs the
# command given after the script's arguments inside the root. The layer lives on a tmpfs of
# the namespace, so it goes away with the last process in it.
ENTER_ROOT = r"""
set -e
root="$1"; share="$2"; display="$3"; shift 3
layer="$(mktemp -d /tmp/vcx-dist-layer.XXXXXX)"
mount -t tmpfs tmpfs "$layer"
mkdir -p "$layer/upper" "$layer/work" "$layer/merged"
mount -t overlay overlay -o "lowerdir=$root,upperdir=$layer/upper,workdir=$layer/work" \
  "$layer/merged"
merged="$layer/merged"
mount -t proc proc "$merged/proc"
mount --rbind /dev "$merged/dev"
mkdir -p "$merged/tmp/.X11-unix" "$merged$share"
if [ -n "$display" ]; then
  mount --bind /tmp/.X11-unix "$merged/tmp/.X11-unix"
fi
mount --bind "$share" "$merged$share"
exec chroot "$merged" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
  LANG=C.UTF-8 LC_ALL=C.UTF-8 DISPLAY="$display" "$@"
"""


def in_root(root, share, display, argv):
    return ["unshare", "--mount", "--propagation", "private", "--", "sh", "-c", ENTER_ROOT,
            "enter-root", root, share, display, *argv]


def runtime_packages():
    with open(RUNTIME_LIST) as listed:
        return {line.strip() for line in listed if line.strip() and not line.startswith("#")}


def make_root():
    done = subprocess.run([os.path.join(SOURCE, "scripts", "dist-root.sh"), RUNTIME_LIST],
                          capture_output=True, text=True, timeout=1800)
    if done.returncode != 0:
        raise RuntimeError("the stock-desktop root could not be made: " + done.stderr[-2000:])
    return done.stdout.strip().splitlines()[-1]


def make_distributable(work, servers):
    """The file as a publisher makes it: the shipped Config.ini with the package server's
    address and authority, and the build's publisher certificate as the only trusted one."""
    with open(os.path.join(SOURCE, "skin_anima", "Config.ini"), encoding="utf-8") as source:
        lines = [line for line in source.read().splitlines()
                 if not re.match(r"\s*(config_host|ca_bundle)\s*=", line)]
    at = lines.index("[Config]") + 1
    lines[at:at] = [f"config_host=127.0.0.1:{servers.nginx_port}",
                    f"ca_bundle={servers.ca_file}"]
    config = os.path.join(work, "Config.ini")
    with open(config, "w", encoding="utf-8", newline="") as out:
        out.write("\r\n".join(lines) + "\r\n")
    out_dir = os.path.join(work, "out")
    done = subprocess.run([os.path.join(SOURCE, "scripts", "dist.sh"), "--config", config,
                           "--trust", os.path.join(BIN_DIR, "skin_anima", "trust"),
                           "--out", out_dir], capture_output=True, text=True, timeout=3600)
    print(done.stdout, end="", flush=True)
    if done.returncode != 0:
        raise RuntimeError("dist.sh failed: " + done.stderr[-3000:])
    return os.path.join(out_dir, "vcx-online-installer")


def check_libraries(root, work, program):
    """Every library ldd names resolves in the root, and each the file names itself belongs
    to a package of the list (what those pull in comes with their packages)."""
    script = ('ldd "$1" | while read -r name arrow path rest; do '
              '[ "$arrow" = "=>" ] || continue; '
              'real="$(readlink -f "$path")"; '
              'owner="$(dpkg -S "$path" 2>/dev/null || dpkg -S "$real" 2>/dev/null || '
              'dpkg -S "${real#/usr}" 2>/dev/null || dpkg -S "/usr$real" 2>/dev/null || '
              'echo "?:")"; '
              'echo "$name ${owner%%:*} $path"; done; echo "--"; ldd "$1"')
    done = subprocess.run(in_root(root, work, "", ["sh", "-c", script, "ldd", program]),
                          capture_output=True, text=True, timeout=120)
    check(done.returncode == 0, f"ldd runs in the root: {done.stderr.strip()}")
    owners, _, ldd = done.stdout.partition("--\n")
    print("ldd in the stock-desktop root:\n" + ldd, flush=True)
    check("not found" not in ldd, "every library the file needs is in the root")
    package_of = {}
    for line in owners.splitlines():
        name, package, _ = line.split(" ", 2)
        package_of[name] = package.split(",")[0].strip()
    needed = subprocess.run(["readelf", "-d", program], capture_output=True, text=True,
                            check=True).stdout
    names = re.findall(r"\(NEEDED\)\s+Shared library: \[([^]]+)\]", needed)
    check(len(names) >= 5, f"readelf named the file's libraries: {names}")
    allowed = runtime_packages()
    for name in names:
        package = package_of.get(name, "?")
        check(package.split(":")[0] in allowed,
              f"{name}, which the file names, comes from a package of the list: {package}")


def run_installation(root, work, x, program_path, shots):
    # The stand-in installers' shorter steps, as in the other end-to-end tests.
    argv = ["/usr/bin/env", "VCX_STANDIN_SETUP_STEP_MS=60", "VCX_STANDIN_FRAMEWORK_STEP_MS=40",
            program_path]
    proc = x.processes.start(in_root(root, work, x.env["DISPLAY"], argv),
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    out = Output(proc.stdout, lambda line: print("  | " + line, flush=True))
    main = x.window(MAIN_TITLE, timeout=60)
    x.screenshot(os.path.join(shots, "dist-main-window.png"))
    x.click(main, MAIN_INSTALL_NOW)
    out.wait(r"^Chosen$", 60)
    x.window(DOWNLOAD_TITLE)
    out.wait(r"^download window: finished page", 180)
    x.screenshot(os.path.join(shots, "dist-finished.png"))
    check(out.find(r"^download window: error page") == 0, "no error page on the way")
    proc.kill()
    proc.wait(timeout=30)


def main():
    if not BIN_DIR or not os.path.isdir(PACKAGES):
        print("VCX_BIN_DIR must name a build's bin folder with its packages", file=sys.stderr)
        return 2
    processes = Processes()
    work = tempfile.mkdtemp(prefix="vcx-dist-test-")
    os.chmod(work, 0o755)
    shots = os.environ.get("VCX_DIST_SHOTS") or os.path.join(work, "shots")
    os.makedirs(shots, exist_ok=True)
    try:
        root = make_root()
        servers = Servers(processes, os.path.join(work, "servers"))
        servers.serve(os.path.join(PACKAGES, PRODUCT))
        servers.serve(os.path.join(PACKAGES, FRAMEWORK))
        base = servers.base()
        servers.write_remote_ini(f"{base}/{PRODUCT}", f"{base}/{FRAMEWORK}")
        program = make_distributable(work, servers)
        check_libraries(root, work, program)
        servers.start_nginx()
        x = XSession(processes, work)
        run_installation(root, work, x, program, shots)
    except (TimeoutError, RuntimeError, subprocess.TimeoutExpired) as error:
        check(False, str(error))
    finally:
        processes.stop_all()
        shutil.rmtree(work, ignore_errors=True)
    print(f"{len(failures)} failed" if failures else "passed", flush=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
