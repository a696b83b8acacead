#!/usr/bin/env python3
"""The real installer under Xvfb with openbox, clicked through with xdotool, against nginx and
the fault server on loopback. One case a run:

    installer_e2e_test.py CASE      (VCX_BIN_DIR names the build's bin folder)

Cases: happy-path (then a second run reusing the packages, with the earlier-installation
question answered "Quitbtn", and a third answered "Cancelbtn"), config-down, worker-gives-up,
installer-fails, unsigned-package, hash-mismatch-retry (bytes other than the configuration's
SHA-256, then "Restartdownload" once the server has the right ones), killed-and-run-again
(SIGKILL at 60 % of a large package, then a run that fetches only what was missing), layout
(a layout made beside the program, installed from with the server stopped).
Screenshots go to $VCX_E2E_SHOTS (or a temporary folder)."""

import hashlib
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile

from installer_session import (MachineCase, DIALOG_CANCEL, DIALOG_QUIT, DOWNLOAD_CLOSE, DOWNLOAD_ERROR_CLOSE,
                               DOWNLOAD_RETRY, DOWNLOAD_START_NOW, DOWNLOAD_TITLE,
                               MAIN_INSTALL_NOW, MAIN_TITLE, UNINSTALL_KEY, Machine, Processes, Program,
                               Servers, ThrottledProduct, XSession, check, failures, run_case, sha256,
                               wait_until)
import installer_session

BIN_DIR = os.environ.get("VCX_BIN_DIR", "")
PACKAGES = os.path.join(BIN_DIR, "packages")
PRODUCT = "corvexa-setup.exe"
FRAMEWORK = "framework-web-installer.exe"
FRAMEWORK_KEY = "SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full"


class Case(MachineCase):
    def __init__(self, name, processes):
        super().__init__(name, "vcx-e2e", processes, BIN_DIR)

    def run(self, **env):
        echo = lambda line: print("  | " + line, flush=True)
        return Program(self.processes, self.machine, self.machine.env(self.x.env, **env), echo)

    def shot(self, label):
        return self.x.screenshot(os.path.join(self.shots, f"{self.name}-{label}.png"))

    def through_main_window(self, program, chosen=True):
        """Install Now in the main window; where the main window was. With an earlier
        installation the question comes before the choice is made, so chosen=False."""
        main = self.x.window(MAIN_TITLE)
        where = self.x.origin(main)
        self.x.click(main, MAIN_INSTALL_NOW)
        if chosen:
            program.out.wait(r"^Chosen$", 60)
        return where

    def download_window(self):
        return self.x.window(DOWNLOAD_TITLE)


def close_finished_page(case, program, window):
    """Alt+F4 on the finished page asks the close question; "Later On" ends the program
    without starting the product. The program's exit status, or None."""
    case.x.key(window, "alt+F4")
    close = case.x.window("CCloseDialog", proc=program.proc)
    case.x.click(close, DIALOG_QUIT)
    code = program.wait_exit(20)
    print(f"  | closed from the finished page: exit status {code}", flush=True)
    return code


def close_window(case, program, window, attempts=3, wait=10):
    """The window manager's close, sent again when a loaded display lost it; the program's
    exit status, or None when it never ended."""
    for _ in range(attempts):
        case.x.key(window, "alt+F4")
        code = program.wait_exit(wait)
        if code is not None:
            return code
    return None


def serve_both(case):
    case.servers.serve(os.path.join(PACKAGES, PRODUCT))
    case.servers.serve(os.path.join(PACKAGES, FRAMEWORK))
    base = case.servers.base()
    case.servers.write_remote_ini(f"{base}/{PRODUCT}", f"{base}/{FRAMEWORK}")


def happy_path(case):
    serve_both(case)
    case.servers.start_nginx()
    program = case.run()
    main_at = case.through_main_window(program)
    window = case.download_window()
    check(case.x.origin(window) == main_at,
          f"the download window opens where the main window was ({case.x.origin(window)}, {main_at})")
    program.out.wait(r"configuration: 0 package\(s\) already complete, [1-9]\d* segment", 60)
    program.out.wait(r"^download window: slide 1$", 20)
    program.out.wait(r"^download window: finished page", 90)
    case.shot("finished")
    check(program.out.find(r"joining the downloaded segments") <
          program.out.find(r"installing the downloaded packages"), "joined, then installed")
    check(program.out.count(r"cancel: ") == 0, "nothing tried to close it meanwhile")
    # Both installers ran, in file-name order: the product's before the framework's.
    check(os.path.isfile(case.machine.installed_program()), "the product is installed")
    entry = case.machine.reg("query", "HKLM", UNINSTALL_KEY, "InstallLocation")
    check(entry.returncode == 0 and case.machine.product_folder() in entry.stdout,
          f"the uninstall entry names the product folder ({entry.stdout.strip()})")
    framework = case.machine.reg("query", "HKLM", FRAMEWORK_KEY, "Release")
    check(framework.returncode == 0 and "528040" in framework.stdout,
          "the framework installer ran (it records its release)")
    leftovers = [n for n in os.listdir(case.machine.downloads) if "_" in n.split(".exe")[-1]]
    check(leftovers == [], f"no segment files are left ({leftovers})")
    check(not os.path.exists(os.path.join(case.machine.runtime, "installFile.ini")),
          "installFile.ini is gone")
    for name in (PRODUCT, FRAMEWORK):
        got = os.path.join(case.machine.downloads, name)
        served = os.path.join(case.servers.served, name)
        check(os.path.isfile(got) and int(os.stat(got).st_mtime) == int(os.stat(served).st_mtime),
              f"{name} carries the remote modification time")

    case.x.click(window, DOWNLOAD_START_NOW)
    check(program.wait_exit(20) == 0, "Start Now ends the program with 0")
    check(program.out.find(r"^download window: started .*Veltrano Corvexa$") > 0,
          "Start Now starts the product")
    case.machine.wait_product(program)
    case.machine.end_product()
    check(case.machine.last_log_run()[-1:] and
          case.machine.last_log_run()[-1].endswith(" outcome: installed"),
          "the log's run ends with the outcome")

    # Second run: the packages are complete on disk and an earlier installation exists.
    program = case.run()
    case.through_main_window(program, chosen=False)
    dialog = case.x.window("CInstallCheckDialog")
    case.shot("earlier-installation")
    case.x.click(dialog, DIALOG_QUIT)
    window = case.download_window()
    # The framework installer recorded its release in the first run: only the product is
    # wanted now, and it is complete on disk.
    program.out.wait(r"configuration: 1 package\(s\) already complete, 0 segment", 60)
    program.out.wait(r"^download window: finished page", 60)
    check(program.out.count(r"joining the downloaded segments") == 0, "nothing was downloaded")
    # On the finished page the close button asks; "Cancelbtn" starts the product.
    case.x.click(window, DOWNLOAD_CLOSE)
    close = case.x.window("CCloseDialog")
    case.shot("close-question")
    case.x.click(close, DIALOG_CANCEL)
    check(program.wait_exit(20) == 0, "closing from the finished page ends the program")
    check(program.out.find(r"^download window: started ") > 0,
          "\"Cancelbtn\" of the close question starts the product")
    case.machine.wait_product(program)
    case.machine.end_product()

    # Third run: "Cancelbtn" of the earlier-installation question ends the program.
    program = case.run()
    case.through_main_window(program, chosen=False)
    dialog = case.x.window("CInstallCheckDialog")
    case.x.click(dialog, DIALOG_CANCEL)
    check(program.wait_exit(20) == 0, "declining ends the program")
    check(program.out.find(r"^download window:") == 0 and not case.x.has_window(DOWNLOAD_TITLE),
          "no download window was shown")


def config_down(case):
    serve_both(case)
    case.framework_present()
    # With the server down the offline page comes; there the close command ends the program.
    program = case.run()
    case.through_main_window(program)
    window = case.download_window()
    program.out.wait(r"^download window: offline page: ", 60)
    case.shot("offline")
    check(close_window(case, program, window) == 0, "the close command ends the program on the offline page")
    run = case.machine.last_log_run()
    for part in (" configuration: cannot connect to 127.0.0.1", " outcome: failed: "):
        check(any(part in line for line in run), f"its log holds \"{part.strip()}\"")

    # Again, and this time the server comes back before "Restartdownload".
    program = case.run()
    case.through_main_window(program)
    window = case.download_window()
    program.out.wait(r"^download window: offline page: ", 60)
    case.servers.start_nginx()
    start = len(program.out.lines)
    case.x.click(window, DOWNLOAD_RETRY)
    program.out.wait(r"retry: asking for the configuration again", 10, start)
    program.out.wait(r"configuration: 0 package\(s\) already complete, 1 segment", 60, start)
    program.out.wait(r"^download window: finished page", 90, start)
    check(close_finished_page(case, program, window) == 0, "the finished page closes")


def worker_gives_up(case):
    case.framework_present()
    body = os.path.join(PACKAGES, PRODUCT)
    size = os.path.getsize(body)
    drop = size // 10
    # Each of the first three attempts breaks off after a tenth: the worker gives up after its
    # third failure with most of the package still missing; later requests are answered well.
    script = json.dumps({"get": [{"drop_after": drop}] * 3, "default": {}})
    port, requests = case.servers.start_fault_server(body, script)
    case.servers.write_remote_ini(f"https://127.0.0.1:{port}/{PRODUCT}", None)
    case.servers.start_nginx()
    program = case.run()
    case.through_main_window(program)
    window = case.download_window()
    # The worker's retries take seconds: the close command comes while it downloads, asks,
    # and "No" lets the download go on.
    program.out.wait(r"^download window: slide 1$", 60)
    case.x.key(window, "alt+F4")
    question = case.x.window("CQuitDialog", proc=program.proc)
    case.x.click(question, DIALOG_CANCEL)
    check(program.out.count(r"^download window: cancel: ") == 0, "\"No\" cancels nothing")
    program.out.wait(r"^download window: offline page: a segment download gave up \(libcurl code", 90)
    check(program.out.count(r"offline page") == 1, "one offline page for the failure")
    case.shot("worker-gave-up")
    # "Restartdownload": the download resumes from the bytes on disk.
    start = len(program.out.lines)
    case.x.click(window, DOWNLOAD_RETRY)
    program.out.wait(r"retry: resuming the downloads", 10, start)
    program.out.wait(r"^download window: finished page", 90, start)
    with open(requests) as log:
        ranges = [line.split("\t")[2] for line in log if line.startswith("GET")]
    check(ranges and not ranges[-1].startswith("bytes=0-"),
          f"the retry asked for the rest only ({ranges[-1] if ranges else 'no request'})")
    check(close_finished_page(case, program, window) == 0, "the finished page closes")


def installer_fails(case):
    case.framework_present()
    case.servers.serve(os.path.join(PACKAGES, PRODUCT))
    case.servers.write_remote_ini(f"{case.servers.base()}/{PRODUCT}", None)
    case.servers.start_nginx()
    program = case.run(VCX_STANDIN_SETUP_FAIL="1")
    case.through_main_window(program)
    window = case.download_window()
    program.out.wait(r"^download window: error page", 90)
    case.shot("error")
    check(not os.path.exists(case.machine.installed_program()), "nothing was installed")
    case.x.click(window, DOWNLOAD_ERROR_CLOSE)
    check(program.wait_exit(20) == 0, "\"RestartInstall\" ends the program")
    run = case.machine.last_log_run()
    check(run and " vcx-online-installer pid " in run[0], "the program logged a run of its own")
    for part in (" start-up: single instance held in ", " start-up: earlier installation: ",
                 f" installer: {PRODUCT} ended with exit code 1",
                 " outcome: failed: after the installers "):
        check(any(part in line for line in run), f"its log holds \"{part.strip()}\"")


def unsigned_package(case):
    case.framework_present()
    # The stand-in installer as built, without its signature trailer.
    case.servers.serve(os.path.join(BIN_DIR, "product-setup-standin"), PRODUCT)
    case.servers.write_remote_ini(f"{case.servers.base()}/{PRODUCT}", None)
    case.servers.start_nginx()
    program = case.run()
    case.through_main_window(program)
    window = case.download_window()
    program.out.wait(r"^download window: error page", 90)
    check(not os.path.exists(case.machine.installed_program()), "the unsigned package never ran")
    package = os.path.join(case.machine.downloads, PRODUCT)
    check(os.path.isfile(package) and not os.access(package, os.X_OK),
          "the unsigned package is not executable")
    check(close_window(case, program, window) == 0, "the error page closes")


def name_product_hash(case, hex_digest):
    """Adds the product's SHA-256 to the remote configuration the servers hold."""
    path = os.path.join(case.servers.served, "app_config", "vcx", "cx-update-checking.ini")
    with open(path, "a", newline="") as out:
        out.write(f"CheckUpdateDownLoadSha256={hex_digest}\r\n")


def signed_product(path, size):
    return installer_session.signed_product(BIN_DIR, path, size)


def hash_mismatch_retry(case):
    case.framework_present()
    served = case.servers.serve(os.path.join(PACKAGES, PRODUCT))
    good = open(served, "rb").read()
    spoiled = bytearray(good)
    spoiled[len(spoiled) // 2] ^= 0x01
    with open(served, "wb") as out:
        out.write(spoiled)
    case.servers.write_remote_ini(f"{case.servers.base()}/{PRODUCT}", None)
    name_product_hash(case, hashlib.sha256(good).hexdigest())
    case.servers.start_nginx()
    program = case.run()
    case.through_main_window(program)
    window = case.download_window()
    program.out.wait(r"^download window: offline page: a package arrived with bytes other than its "
                     r"SHA-256 names$", 90)
    check(not os.path.exists(os.path.join(case.machine.downloads, PRODUCT)),
          "the package with other bytes was deleted")
    case.shot("hash-mismatch")
    # The server has the right bytes now; "Restartdownload" fetches the package again.
    with open(served, "wb") as out:
        out.write(good)
    start = len(program.out.lines)
    case.x.click(window, DOWNLOAD_RETRY)
    program.out.wait(r"retry: downloading anew from a fresh configuration", 10, start)
    program.out.wait(r"configuration: 0 package\(s\) already complete, 1 segment", 60, start)
    program.out.wait(r"^download window: finished page", 90, start)
    check(sha256(os.path.join(case.machine.downloads, PRODUCT)) == hashlib.sha256(good).hexdigest(),
          "the package fetched again holds the bytes its hash names")
    check(os.path.isfile(case.machine.installed_program()), "the product is installed")
    check(close_finished_page(case, program, window) == 0, "the finished page closes")


def killed_and_run_again(case):
    case.framework_present()
    # One segment (up to 100 MiB) at 4 MiB/s: 60 % arrives after about 5 s.
    product = ThrottledProduct(case, 32 << 20, "4m")
    size = product.size

    program = case.run()
    case.through_main_window(program)
    case.download_window()
    program.out.wait(r"configuration: 0 package\(s\) already complete, [1-9]\d* segment", 60)
    wait_until(lambda: product.on_disk() >= size * 6 // 10, 120, "60 % of the package on disk")
    os.kill(program.proc.pid, signal.SIGKILL)
    program.proc.wait()
    missing = product.missing_after_cut("the killed run")
    check(0 < missing < size // 2, f"the killed run left {size - missing} of {size} bytes")

    program = case.run()
    case.through_main_window(program)
    window = case.download_window()
    program.out.wait(r"^download window: finished page", 120)
    product.check_only_missing_fetched(missing, "the second run")
    check(sha256(os.path.join(case.machine.downloads, PRODUCT)) == sha256(product.path),
          "the package is whole")
    check(os.path.isfile(case.machine.installed_program()), "the product is installed")
    check(close_finished_page(case, program, window) == 0, "the finished page closes")


def layout(case):
    """A layout made with vcx-install beside the program, then the window installs from it
    with the server stopped; the log says where each package came from."""
    serve_both(case)
    case.servers.start_nginx(access_log=True)
    made = subprocess.run([os.path.join(BIN_DIR, "vcx-install"), "--layout", case.machine.app,
                           "--config", os.path.join(case.machine.app, "skin_anima", "Config.ini")],
                          env=case.machine.env(os.environ), capture_output=True, text=True,
                          timeout=120)
    check(made.returncode == 0, f"the layout is made ({made.stdout} {made.stderr})")
    check(os.path.isfile(os.path.join(case.machine.app, "layout.ini")), "layout.ini is written")
    case.servers.stop_nginx()

    program = case.run()
    case.through_main_window(program)
    window = case.download_window()
    program.out.wait(r"configuration: 2 package\(s\) already complete, 0 segment", 60)
    program.out.wait(r"^download window: finished page", 90)
    case.shot("layout-finished")
    check(os.path.isfile(case.machine.installed_program()), "the product is installed")
    framework = case.machine.reg("query", "HKLM", FRAMEWORK_KEY, "Release")
    check(framework.returncode == 0 and "528040" in framework.stdout,
          "the framework installer from the layout ran")
    check(os.listdir(case.machine.downloads) == [], "nothing was downloaded")
    run = case.machine.last_log_run()
    for name in (PRODUCT, FRAMEWORK):
        check(any(f"package: {name}: from the layout in {case.machine.app}/" in line
                  for line in run), f"the log says {name} came from the layout")
    check(close_finished_page(case, program, window) == 0, "the finished page closes")

    # A changed byte in the layout's product, still without the server: the offline page,
    # its report naming the package and why, and nothing run.
    product = os.path.join(case.machine.app, PRODUCT)
    with open(product, "r+b") as package:
        package.seek(1000)
        byte = package.read(1)
        package.seek(1000)
        package.write(bytes([byte[0] ^ 1]))
    program = case.run()
    case.through_main_window(program, chosen=False)
    case.x.click(case.x.window("CInstallCheckDialog"), DIALOG_QUIT)
    window = case.download_window()
    program.out.wait(r"^download window: offline page: corvexa-setup\.exe cannot be installed "
                     r"from the layout in .*\(its SHA-256 .* layout\.ini names ", 60)
    case.shot("layout-refused")
    check(program.out.count(r"installing the downloaded packages") == 0, "nothing ran")
    check(close_window(case, program, window) == 0, "the offline page closes")


CASES = {
    "layout": layout,
    "happy-path": happy_path,
    "config-down": config_down,
    "worker-gives-up": worker_gives_up,
    "installer-fails": installer_fails,
    "unsigned-package": unsigned_package,
    "hash-mismatch-retry": hash_mismatch_retry,
    "killed-and-run-again": killed_and_run_again,
}


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in CASES:
        print("usage: installer_e2e_test.py " + "|".join(CASES), file=sys.stderr)
        return 2
    return run_case(lambda processes: Case(sys.argv[1], processes), CASES[sys.argv[1]])


if __name__ == "__main__":
    sys.exit(main())
