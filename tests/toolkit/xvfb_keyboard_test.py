#!/usr/bin/env python3
"""Keyboard-only runs of the real toolkit demo and of the installer's main-window layout
under Xvfb with openbox, driven by xdotool: tables of key sequences and the line each gives.
Leaves screenshots of the focus look in $TOOLKIT_SCREENSHOT_DIR."""

import os
import subprocess
import sys
import time

from xvfb_session import BIN_DIR, SHOTS, Session, check, failures

DEMO = os.path.join(BIN_DIR, "toolkit-demo")
SKIN = os.path.join(BIN_DIR, "skin_anima")

# (keys for xdotool, the line they give or None, a screenshot to take afterwards)
DEMO_KEYS = [
    ("Tab", r"^notify setfocus minbtn$", None),
    ("Tab", r"^notify setfocus closebtn$", None),
    ("Tab", r"^notify setfocus edit$", "focus-edit.png"),
    ("type:abc", r"^notify textchanged edit abc$", None),
    ("Tab", r"^notify setfocus combo$", "focus-combo.png"),
    ("alt+Down", r"^notify dropdown combo$", None),
    ("End", r"^notify itemselect combo Français$", None),
    ("Home", r"^notify itemselect combo English$", "combo-open.png"),
    ("Escape", None, "combo-closed.png"),
    ("Down", r"^notify itemselect combo 日本語$", None),
    ("Tab", r"^notify setfocus opt1$", None),
    ("Right", r"^notify selectchanged opt2$", "focus-option.png"),
    ("Tab", r"^notify setfocus check$", "focus-check.png"),
    ("space", r"^notify selectchanged check$", None),
    ("Tab", r"^notify setfocus link$", None),
    ("Return", r"^notify click link$", None),
    ("Tab", r"^notify setfocus browsebtn$", None),
    ("Tab", r"^notify setfocus modalbtn$", "focus-button.png"),
    ("Return", r"^dialog setfocus dlgok$", "dialog.png"),
    ("modal?", None, None),
    ("Tab", r"^dialog setfocus dlgcancel$", None),
    ("Return", r"^modal returned 2$", None),
    ("Tab", r"^notify setfocus okbtn$", None),
]

MAIN_KEYS = [
    ("Tab", r"^notify setfocus chkOption$", "main-focus-check.png"),
    ("space", r"^notify selectchanged chkOption off$", None),
    ("space", r"^notify selectchanged chkOption on$", None),
    ("Tab", r"^notify setfocus LicenseClick$", "main-focus-link.png"),
    ("shift+Tab", r"^notify setfocus chkOption$", None),
    ("shift+Tab", r"^notify setfocus InstallNow$", "main-focus-install.png"),
    ("Return", r"^notify click InstallNow$", None),
]


def drive(session, out, window, table, label):
    for keys, expected, picture in table:
        if keys == "modal?":
            dialog = session.find_window(session.procs[-1].pid, "Demo dialog")
            state = subprocess.run(["xprop", "-id", dialog, "_NET_WM_STATE"], env=session.env,
                                   capture_output=True, text=True).stdout
            check("_NET_WM_STATE_MODAL" in state, f"{label}: the dialog is modal for the window manager ({state.strip()})")
            continue
        if keys.startswith("type:"):
            session.xdo("type", "--delay", "40", keys[5:])
        else:
            session.xdo("key", keys)
        if expected:
            check(out.wait(expected) is not None, f"{label}: {keys} gives {expected}")
        else:
            time.sleep(0.3)
        if picture:
            time.sleep(0.2)
            session.shot(picture, window)


def demo_run(session):
    demo, out = session.program([DEMO])
    check(out.wait(r"^notify windowinit root$", 20) is not None, "demo: the window opens")
    check(out.wait(r"^notify setfocus okbtn$") is not None, "demo: the default button has the focus")
    window = session.find_window(demo.pid, "Toolkit demo")
    session.xdo("windowactivate", "--sync", window)
    session.geometry(window)
    drive(session, out, window, DEMO_KEYS, "demo")
    check(demo.poll() is None and not out.count(r"^destroy$"),
          "demo: Escape on the open list left the window open")

    # Space held for a second on the focused OK button: exactly one click.
    out.settle()
    before = out.count(r"^notify click okbtn$")
    session.xdo("keydown", "space")
    time.sleep(1.0)
    session.xdo("keyup", "space")
    out.wait(r"^notify click okbtn$", 5)
    out.settle(0.6)
    clicks = out.count(r"^notify click okbtn$") - before
    check(clicks == 1, f"demo: Space held for a second clicks once ({clicks})")

    session.xdo("key", "Return")
    check(out.wait(r"^notify click okbtn$") is not None, "demo: Enter presses OK")
    session.xdo("key", "Escape")
    check(out.wait(r"^destroy$") is not None, "demo: Escape with nothing open closes the window")
    demo.wait(timeout=10)


def main_window_run(session):
    demo, out = session.program([DEMO, "--skin", SKIN, "--layout", "MainUI.xml"])
    check(out.wait(r"^notify windowinit", 20) is not None, "main window: the layout opens")
    check(out.wait(r"^notify setfocus InstallNow$") is not None,
          "main window: Install Now, the default button, has the focus")
    window = session.find_window(demo.pid, "Toolkit layout")
    session.xdo("windowactivate", "--sync", window)
    session.geometry(window)
    drive(session, out, window, MAIN_KEYS, "main window")
    session.xdo("key", "Escape")
    check(out.wait(r"^destroy$") is not None, "main window: Escape closes it")
    demo.wait(timeout=10)


def main():
    with Session() as session:
        demo_run(session)
        main_window_run(session)
    print(f"screenshots in {SHOTS}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
