#!/usr/bin/env python3
"""The real installer under Xvfb with openbox, clicked through with xdotool, for the ways out
and the explanations a user meets: one case a run, in English or Japanese.

    access_e2e_test.py CASE LANGUAGE      (VCX_BIN_DIR names the build's bin folder)

Cases:
  per-user-install  an ordinary account with nothing set but HOME (and the display and the
                    language): options window, finished page, Start Now, the product runs;
                    everything lands in that account's own folders.
  folder-refused    "/proc/x" typed as the folder: the line under the field says why, the
                    window stays open, nothing is installed, the log names the cause.
  cancel-resume     the close during a slow download asks, yes ends the program keeping the
                    segment files; the next run fetches only what was missing; the close while
                    the installer runs asks too, and the window closes once it has finished.
  offline-lines     the server down: the offline page says why, "Offline download" says why
                    it opens nothing, and "Retry" shows the downloading page a while before
                    the offline page and its cause come back.
Screenshots go to $VCX_E2E_SHOTS (or a temporary folder), named CASE-LANGUAGE-what.png."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from installer_session import (MachineCase, DIALOG_QUIT, DOWNLOAD_CLOSE, DOWNLOAD_OFFLINE,
                               DOWNLOAD_RETRY, DOWNLOAD_START_NOW, DOWNLOAD_TITLE,
                               MAIN_INSTALL_NOW, MAIN_TITLE, UNINSTALL_KEY, Machine, Output,
                               Processes, Program, Servers, ThrottledProduct, XSession, check,
                               failures, run_case, sha256, wait_until)

BIN_DIR = os.environ.get("VCX_BIN_DIR", "")
PACKAGES = os.path.join(BIN_DIR, "packages")
PRODUCT = "corvexa-setup.exe"
FRAMEWORK = "framework-web-installer.exe"
FRAMEWORK_KEY = "SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full"
LOCALES = {"en": "en_US.UTF-8", "ja": "ja_JP.UTF-8"}

# Client places in the options window (from MainUI.xml): the custom panel's button, and the
# folder field once the panel shows below the 520 pixels of the window.
MAIN_CUSTOM = (560, 489)
MAIN_FOLDER_FIELD = (380, 584)


class Case(MachineCase):
    def __init__(self, name, language, processes):
        super().__init__(f"{name}-{language}", "vcx-access", processes, BIN_DIR)
        self.language = language

    def run(self, **env):
        echo = lambda line: print("  | " + line, flush=True)
        env = self.machine.env(self.x.env, language=LOCALES[self.language], **env)
        return Program(self.processes, self.machine, env, echo)

    def shot(self, label, window=None):
        return self.x.screenshot(os.path.join(self.shots, f"{self.name}-{label}.png"), window)

    def install_now(self, program):
        main = self.x.window(MAIN_TITLE, proc=program.proc)
        self.x.click(main, MAIN_INSTALL_NOW)
        program.out.wait(r"^Chosen$", 60)


def serve_both(case):
    case.servers.serve(os.path.join(PACKAGES, PRODUCT))
    case.servers.serve(os.path.join(PACKAGES, FRAMEWORK))
    base = case.servers.base()
    case.servers.write_remote_ini(f"{base}/{PRODUCT}", f"{base}/{FRAMEWORK}")


def log_run(path):
    """The lines of the last run of an installer log."""
    try:
        with open(path, encoding="utf-8") as log:
            lines = log.read().splitlines()
    except FileNotFoundError:
        return []
    starts = [i for i, line in enumerate(lines) if line.startswith("=== run ")]
    return lines[starts[-1]:] if starts else []


def per_user_install(case):
    serve_both(case)
    case.servers.start_nginx()
    # An account of its own, so that its private runtime folder (/tmp/vcx-<uid>) is this run's.
    uid = 62000 + os.getpid() % 3000
    home = os.path.join(case.root, "user-home")
    os.makedirs(home)
    os.chown(home, uid, uid)
    # The account reaches the program copy and the authority through root's temporary folders.
    for folder in (case.root, case.machine.root, case.servers.root):
        os.chmod(folder, 0o755)
    for base, dirs, files in os.walk(case.machine.app):
        for name in dirs:
            os.chmod(os.path.join(base, name), 0o755)
    for base, dirs, files in os.walk(case.servers.tls):
        os.chmod(base, 0o755)
        for name in files:
            os.chmod(os.path.join(base, name), 0o644)
    env = ["HOME=" + home, "DISPLAY=" + case.x.env["DISPLAY"], "LANG=" + LOCALES[case.language],
           "LC_ALL=" + LOCALES[case.language], "VCX_STANDIN_SETUP_STEP_MS=20",
           "VCX_STANDIN_FRAMEWORK_STEP_MS=20"]
    argv = ["/usr/bin/setpriv", f"--reuid={uid}", f"--regid={uid}", "--clear-groups",
            "/usr/bin/env", "-i", *env, case.machine.program]
    echo = lambda line: print("  | " + line, flush=True)
    proc = case.processes.start(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    out = Output(proc.stdout, echo)
    try:
        main = case.x.window(MAIN_TITLE, proc=proc)
        case.shot("options", main)
        case.x.click(main, MAIN_INSTALL_NOW)
        out.wait(r"^Chosen$", 60)
        folder = os.path.join(home, ".local", "share", "VeltranoCorvexa")
        check(out.find(r"installation folder\s+" + re.escape(folder) + "$") > 0,
              f"the default folder is the account's own ({folder})")
        window = case.x.window(DOWNLOAD_TITLE, proc=proc)
        out.wait(r"^download window: finished page", 120)
        case.shot("finished", window)
        program = os.path.join(folder, "Veltrano Corvexa")
        check(os.path.isfile(program), "the product is installed in the account's folder")
        check(os.stat(program).st_uid == uid, "and belongs to the account")
        store = os.path.join(home, ".local", "state", "vcx-registry")
        query = subprocess.run([os.path.join(BIN_DIR, "vcx-reg"), "query", "HKLM", UNINSTALL_KEY,
                        "InstallLocation"], env=dict(os.environ, VCX_REGISTRY_ROOT=store),
                       capture_output=True, text=True)
        check(query.returncode == 0 and folder in query.stdout,
              f"the uninstall entry is in the account's store ({query.stdout.strip()})")
        framework = subprocess.run([os.path.join(BIN_DIR, "vcx-reg"), "query", "HKLM", FRAMEWORK_KEY,
                            "Release"], env=dict(os.environ, VCX_REGISTRY_ROOT=store),
                           capture_output=True, text=True)
        check(framework.returncode == 0, "the framework release is recorded there too")
        case.x.click(window, DOWNLOAD_START_NOW)
        code = proc.wait(timeout=30)
        check(code == 0, f"Start Now ends the program with 0 ({code})")
        started = wait_until(lambda: [pid for pid in product_pids(program)], 20,
                             "the demo product runs")
        check(all(os.stat(f"/proc/{pid}").st_uid == uid for pid in started),
              "the product runs as the account")
        run = log_run(os.path.join(home, ".local", "state", "veltrano-corvexa",
                                   "online-installer.log"))
        check(run and run[-1].endswith(" outcome: installed"),
              "the account's own log ends with the outcome")
        for pid in product_pids(program):
            os.kill(pid, 15)
    finally:
        shutil.rmtree(f"/tmp/vcx-{uid}", ignore_errors=True)


def product_pids(program):
    pids = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                if os.readlink(f"/proc/{entry}/exe") == program:
                    pids.append(int(entry))
            except OSError:
                pass
    return pids


def folder_refused(case):
    serve_both(case)
    case.servers.start_nginx()
    program = case.run()
    main = case.x.window(MAIN_TITLE, proc=program.proc)
    _, _, _, closed_height = case.x.geometry(main)
    case.x.click(main, MAIN_CUSTOM)
    case.x.click(main, MAIN_FOLDER_FIELD)
    case.x.key(main, "ctrl+a")
    case.x.xdo("type", "--window", main, "--delay", "30", "/proc/x")
    case.x.click(main, MAIN_INSTALL_NOW)
    log = os.path.join(case.machine.state, "veltrano-corvexa", "online-installer.log")
    wait_until(lambda: any(" folder: refused: /proc/x" in line for line in log_run(log)), 20,
               "the log names the refused folder and why")
    time.sleep(0.3)  # the window grows by the line; let the window manager settle it
    case.shot("refused", main)
    _, _, _, height = case.x.geometry(main)
    check(height > closed_height + 120, f"the window grew by the panel and the line ({height})")
    check(case.x.has_window(MAIN_TITLE) and program.proc.poll() is None, "the window stays open")
    check(program.out.find(r"^Chosen$") == 0, "nothing was chosen")
    check(not os.path.exists(case.machine.product_folder()), "nothing went to the base folder")
    check(not case.x.has_window(DOWNLOAD_TITLE), "no download began")
    case.x.key(main, "alt+F4")
    check(program.wait_exit(20) == 0, "the window manager's close ends it")


def cancel_resume(case):
    case.framework_present()
    # 24 MiB at 1 MiB/s: the question comes and is answered long before the end, even on a
    # loaded machine.
    product = ThrottledProduct(case, 24 << 20, "1m")
    size = product.size

    program = case.run()
    case.install_now(program)
    window = case.x.window(DOWNLOAD_TITLE, proc=program.proc)
    program.out.wait(r"configuration: 0 package\(s\) already complete, [1-9]\d* segment", 60)
    wait_until(lambda: product.on_disk() >= size * 15 // 100, 120, "15 % of the package on disk")
    case.x.click(window, DOWNLOAD_CLOSE)
    question = case.x.window("CQuitDialog", proc=program.proc)
    case.shot("download-question", question)
    case.x.click(question, DIALOG_QUIT)
    check(program.wait_exit(30) == 0, "yes ends the program with 0")
    check(program.out.find(r"^download window: cancel: the user left the download") > 0,
          "the cancel is reported")
    check(any(" cancel: the user left the download" in line
              for line in case.machine.last_log_run()), "and logged")
    missing = product.missing_after_cut("the cancelled run")
    check(0 < missing < size, f"the cancelled run kept {size - missing} of {size} bytes")

    # The next run continues, and a close while the installer runs asks again: the
    # installation finishes first, then the window closes by itself.
    program = case.run(VCX_STANDIN_SETUP_STEP_MS="1000")
    case.install_now(program)
    window = case.x.window(DOWNLOAD_TITLE, proc=program.proc)
    program.out.wait(r"^download window: installing the downloaded packages", 120)
    product.check_only_missing_fetched(missing, "the next run")
    case.x.key(window, "alt+F4")
    question = case.x.window("CQuitDialog", proc=program.proc)
    case.shot("install-question", question)
    case.x.click(question, DIALOG_QUIT)
    program.out.wait(r"^download window: cancel: ", 20)
    if program.out.find(r"^download window: cancel: asked while installing"):
        check(program.out.find(r"^download window: finished page") == 0 and
              program.proc.poll() is None, "the window waits for the installer")
        program.out.wait(r"^download window: cancel: the installation has ended; closing", 60)
    else:
        print("the installer ended while the question was up: the window closes at once")
    check(program.wait_exit(30) == 0, "then closes by itself with 0")
    check(sha256(os.path.join(case.machine.downloads, PRODUCT)) == sha256(product.path),
          "the package is whole")
    check(os.path.isfile(case.machine.installed_program()), "the product is installed")
    check(not case.machine.product_pids(), "and was not started")


def offline_lines(case):
    serve_both(case)
    case.framework_present()
    # No server at all: the configuration cannot be had, nor the offline page's address.
    program = case.run()
    case.install_now(program)
    window = case.x.window(DOWNLOAD_TITLE, proc=program.proc)
    program.out.wait(r"^download window: offline page: ", 60)
    time.sleep(0.3)
    case.shot("offline", window)
    start = len(program.out.lines)
    case.x.click(window, DOWNLOAD_OFFLINE)
    program.out.wait(r"^download window: offline download: no http or https address", 30, start)
    time.sleep(0.3)
    case.shot("offline-download-refused", window)
    start = len(program.out.lines)
    clicked = time.monotonic()
    case.x.click(window, DOWNLOAD_RETRY)
    program.out.wait(r"retry: asking for the configuration again", 10, start)
    case.shot("retrying", window)
    program.out.wait(r"^download window: offline page: ", 30, start)
    took = time.monotonic() - clicked
    check(took >= 1.4, f"the retry was on screen for a while ({took:.1f} s)")
    time.sleep(0.3)
    case.shot("offline-again", window)
    case.x.key(window, "alt+F4")
    check(program.wait_exit(20) == 0, "the offline page closes")


CASES = {
    "per-user-install": per_user_install,
    "folder-refused": folder_refused,
    "cancel-resume": cancel_resume,
    "offline-lines": offline_lines,
}


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in CASES or sys.argv[2] not in LOCALES:
        print("usage: access_e2e_test.py " + "|".join(CASES) + " en|ja", file=sys.stderr)
        return 2
    return run_case(lambda processes: Case(sys.argv[1], sys.argv[2], processes),
                    CASES[sys.argv[1]])


if __name__ == "__main__":
    sys.exit(main())
