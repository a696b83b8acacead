#!/usr/bin/env python3
"""Drives the real installer program's options window on an X server (Xvfb) with a window
manager (openbox), through xdotool: the custom panel, the folder browser, the switch to
Japanese, the opt-in, Install Now; then the quit question, the earlier-installation
question and the custom panel on a 1024x600 screen in runs of their own. Leaves screenshots (main-window-*.png) in
$MAIN_WINDOW_SCREENSHOT_DIR (or a temporary folder) for a person to look at."""

import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xsession import XSession, check, failures, wait_until  # noqa: E402

BIN_DIR = os.environ.get("VCX_BIN_DIR", os.path.dirname(os.path.abspath(__file__)))
PROGRAM = os.path.join(BIN_DIR, "vcx-online-installer")
SHOTS = os.environ.get("MAIN_WINDOW_SCREENSHOT_DIR") or tempfile.mkdtemp(prefix="main-window-")
os.makedirs(SHOTS, exist_ok=True)
UNINSTALL_KEY = ("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                 "VT-CX-5B0D8E47-C13A-4A92-B7E6-0F4C91D2E385_is1")
# Places in the options window (client coordinates), from its layout.
INSTALL_NOW = (325, 323)
CUSTOM_INSTALL = (480, 489)
CLOSE_BUTTON = (628, 20)
# The custom panel below the 520 pixels of the window: language row, folder row, opt-in row.
COMBO = (320, 548)
COMBO_TOP, COMBO_BOTTOM = 534, 562
ITEM_HEIGHT = 26
FOLDER_EDIT = (390, 584)
FOLDER_BUTTON = (592, 584)
OPT_IN_BOX = (48, 617)
# The dialogs (454 x 242): "Quitbtn"; the folder browser's OK (460 x 420).
DIALOG_YES = (256, 203)
BROWSER_OK = (301, 391)


class Run:
    """One run of the program on the session's display, with a machine of its own."""

    def __init__(self, x, machine, language="C.UTF-8"):
        self.x = x
        env = dict(x.env, LANG=language, LC_ALL=language, HOME=machine,
                   XDG_STATE_HOME=os.path.join(machine, "state"),
                   VCX_REGISTRY_ROOT=os.path.join(machine, "registry"),
                   VCX_RUNTIME_DIR=os.path.join(machine, "runtime"),
                   ProgramW6432=os.path.join(machine, "programs"))
        self.env = env
        # Started by the session, so it ends with the session when a run fails half-way.
        self.proc = x.start([PROGRAM], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True)

    def xdo(self, *args):
        return self.x.xdo(*args)

    def window(self, title, timeout=60):
        """The program's visible window of that title, once the window manager placed it; a
        program that ended before it is reported with what it printed."""
        try:
            return self.x.window(title, timeout=timeout, proc=self.proc)
        except RuntimeError as error:
            raise RuntimeError(f"{error}: {self.proc.stdout.read()[-600:]} "
                               f"{self.proc.stderr.read()[-600:]}") from None

    def gone(self, title, timeout=20):
        def closed():
            return not self.xdo("search", "--all", "--pid", str(self.proc.pid), "--onlyvisible",
                                "--name", f"^{title}$")

        return _or_none(lambda: wait_until(closed, timeout, f"'{title}' closed", interval=0.2)) is not None

    def geometry(self, window):
        return self.x.geometry(window)

    def click(self, window, point):
        self.x.click(window, point)
        time.sleep(0.3)

    def wait_height(self, window, height, timeout=10):
        return _or_none(lambda: wait_until(lambda: self.geometry(window)[3] == height, timeout,
                                           f"height {height}")) is not None

    def close_download_window(self):
        """After Install Now the download window follows; this run ends it at once."""
        window = self.window("Online Download")
        self.x.key(window, "alt+F4")

    def screenshot(self, name):
        time.sleep(0.4)  # the last click's repaint
        self.x.screenshot(os.path.join(SHOTS, f"main-window-{name}.png"))

    def finish(self, timeout=30):
        try:
            out, err = self.proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            out, err = self.proc.communicate()
        return self.proc.returncode, out, err


def _or_none(attempt):
    """What the attempt gives, or None when it timed out."""
    try:
        return attempt()
    except TimeoutError:
        return None


def choice(out, name):
    found = re.search(rf"^  {name}\s+(.*)$", out, re.M)
    return found.group(1) if found else None


def japanese_item(skin, window_height):
    """Where the open language list shows Japanese: the current language (English) first,
    the others in the order of their display names; the list drops below the combo when it
    fits in the window, else it opens above."""
    with open(os.path.join(skin, "Language.ini"), encoding="utf-8", newline="") as ini:
        lines = ini.read().split("\r\n")[1:]
    names = {}
    for line in lines:
        if not line:
            break
        name, code = line.split("=")[:2]
        names.setdefault(name, code)
    others = [code for name, code in sorted(names.items()) if code != "en"]
    index, count = 1 + others.index("ja"), 1 + len(others)
    top = COMBO_BOTTOM + 1
    if top + ITEM_HEIGHT * count > window_height:
        top = COMBO_TOP - 1 - ITEM_HEIGHT * count
    return (COMBO[0], top + ITEM_HEIGHT * index + ITEM_HEIGHT // 2)


def options_run(x, machine):
    run = Run(x, machine)
    main = run.window("Online installation")
    _, _, width, height = run.geometry(main)
    check((width, height) == (650, 520), f"the options window is 650 x 520 ({width} x {height})")
    run.screenshot("en")

    run.click(main, CUSTOM_INSTALL)
    check(run.wait_height(main, 640), "the custom panel makes the window 120 pixels taller")
    run.screenshot("en-custom")

    # The browser starts in the folder shown; OK keeps it, and the product folder follows.
    chosen = os.path.join(machine, "chosen")
    os.makedirs(chosen)
    run.click(main, FOLDER_EDIT)
    run.xdo("key", "ctrl+a")
    run.xdo("type", "--delay", "20", chosen)
    run.click(main, FOLDER_BUTTON)
    browser = run.window("Select the path:")
    run.screenshot("en-browser")
    run.click(browser, BROWSER_OK)
    check(run.gone("Select the path:"), "OK in the folder browser closes it")

    run.click(main, COMBO)
    time.sleep(0.3)
    run.screenshot("en-languages")
    run.click(main, japanese_item(os.path.join(BIN_DIR, "skin_anima"), 640))
    run.click(main, OPT_IN_BOX)
    run.screenshot("ja-custom")
    run.click(main, CUSTOM_INSTALL)
    check(run.wait_height(main, 520), "hiding the custom panel restores the height")
    run.screenshot("ja")

    run.click(main, INSTALL_NOW)
    run.close_download_window()
    code, out, err = run.finish()
    check(code == 0, f"Install Now, then closing the download window, ends with 0 ({code}; {err.strip()})")
    check(choice(out, "installation folder") == chosen + "/VeltranoCorvexa",
          f"the browser's folder with the product folder is chosen ({choice(out, 'installation folder')})")
    check(os.path.isdir(chosen + "/VeltranoCorvexa"), "the installation folder was created")
    check(choice(out, "language") == "ja", f"Japanese is chosen ({choice(out, 'language')})")
    check(choice(out, "experience programme") == "no", "the opt-in was cleared")


def quit_run(x, machine):
    run = Run(x, machine)
    main = run.window("Online installation")
    run.click(main, CLOSE_BUTTON)
    dialog = run.window("CQuitDialog")
    mx, my, mw, mh = run.geometry(main)
    dx, dy, dw, dh = run.geometry(dialog)
    check(abs((dx + dw // 2) - (mx + mw // 2)) <= 1 and abs((dy + dh // 2) - (my + mh // 2)) <= 1,
          "the quit question is centred on the options window")
    run.screenshot("en-quit")
    run.click(dialog, DIALOG_YES)
    code, out, err = run.finish()
    check(code == 0 and "Chosen" not in out, f"confirming the quit ends without a choice ({code})")


def earlier_installation_run(x, machine):
    subprocess.run([os.path.join(BIN_DIR, "vcx-reg"), "--view", "32", "set", "HKLM", UNINSTALL_KEY,
                    "InstallLocation", "REG_SZ", os.path.join(machine, "old", "VeltranoCorvexa")],
                   env=dict(os.environ, VCX_REGISTRY_ROOT=os.path.join(machine, "registry")),
                   check=True)
    run = Run(x, machine, language="ja_JP.UTF-8")
    main = run.window("Online installation")
    run.screenshot("ja-start")
    run.click(main, INSTALL_NOW)
    dialog = run.window("CInstallCheckDialog")
    run.screenshot("ja-earlier-installation")
    run.click(dialog, DIALOG_YES)
    run.close_download_window()
    code, out, err = run.finish()
    check(code == 0, f"the program ends with 0 ({code}; {err.strip()})")
    check(choice(out, "installation folder") == os.path.join(machine, "old", "VeltranoCorvexa"),
          f"the earlier installation's folder is kept ({choice(out, 'installation folder')})")
    check(choice(out, "language") == "ja", "the user's Japanese is in force from the start")


def small_screen_run(x, machine):
    """On a 1024x600 screen the grown window cannot be 640 tall: it gets the screen's height at
    the top, Install Now stays where it was, and the panel scrolls to its last row."""
    run = Run(x, machine)
    main = run.window("Online installation")
    run.click(main, CUSTOM_INSTALL)
    check(run.wait_height(main, 600), f"the grown window gets the screen's height ({run.geometry(main)})")
    _, top, _, height = run.geometry(main)
    check(top == 0 and top + height <= 600, f"the grown window is inside the screen ({top}, {height})")
    run.screenshot("small-screen-custom")
    # The panel shows 52 of its 94 pixels of rows: the wheel scrolls it by 42 to the opt-in.
    px, py, _, _ = run.geometry(main)
    run.x.move_pointer(px + COMBO[0] + 200, py + 560)
    run.xdo("click", "--repeat", "2", "5")
    time.sleep(0.4)
    run.screenshot("small-screen-scrolled")
    run.click(main, (OPT_IN_BOX[0], OPT_IN_BOX[1] - 42))
    run.click(main, INSTALL_NOW)
    run.close_download_window()
    code, out, err = run.finish()
    check(code == 0, f"Install Now on the small screen goes on ({code}; {err.strip()})")
    check(choice(out, "experience programme") == "no",
          f"the opt-in at the panel's scrolled bottom was reachable ({choice(out, 'experience programme')})")


def main():
    # Each run gets a display of its own: keys sent to end one run must not reach the next.
    scenarios = [(options_run, (1280, 800)), (quit_run, (1280, 800)),
                 (earlier_installation_run, (1280, 800)), (small_screen_run, (1024, 600))]
    for scenario, (width, height) in scenarios:
        with XSession(width=width, height=height) as x, tempfile.TemporaryDirectory(prefix="vcx-main-window-") as machine:
            try:
                scenario(x, machine)
            except (RuntimeError, TimeoutError) as error:
                check(False, f"{scenario.__name__}: {error}")
    print(f"screenshots in {SHOTS}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
