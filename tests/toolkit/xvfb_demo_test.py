#!/usr/bin/env python3
"""Drives the real toolkit demo program on an X server (Xvfb) with a window manager
(openbox) started first, through xdotool, and follows what the program reports on its
standard output. Leaves screenshots in $TOOLKIT_SCREENSHOT_DIR (or a temporary folder)."""

import os
import subprocess
import sys
import time

from xvfb_session import BIN_DIR, SHOTS, Session, check, failures

DEMO = os.path.join(BIN_DIR, "toolkit-demo")


def main():
    with Session() as session:
        drive_demo(session)
    print(f"screenshots in {SHOTS}")
    return 1 if failures else 0


def drive_demo(session):
    env = session.env
    xdo = session.xdo

    def find_window(title):
        return session.find_window(demo.pid, title)

    demo, out = session.program([DEMO])
    check(out.wait(r"^notify windowinit root$", 60) is not None, "the window opens and sends windowinit")
    check(out.wait(r"^window -?\d+ -?\d+$") is not None, "the window reports its controls")
    rects = out.rects()
    window = find_window("Toolkit demo")
    extents = subprocess.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"], env=env,
                             capture_output=True, text=True).stdout
    check("= 0, 0, 0, 0" in extents, f"no decorations ({extents.strip()})")

    def origin(of=None):
        return session.origin(of or window)

    def settled(of=None):
        # The window manager places a new window after it is mapped: wait until it stays.
        return session.geometry(of or window)[:2]

    def click(name, dx=None, dy=None, button="1"):
        left, top, right, bottom = rects[name]
        x0, y0 = origin()
        x = x0 + (left + right) // 2 if dx is None else x0 + left + dx
        y = y0 + (top + bottom) // 2 if dy is None else y0 + top + dy
        session.move_pointer(x, y)
        time.sleep(0.05)
        xdo("click", button)

    settled()
    click("okbtn")
    check(out.wait(r"^notify click okbtn$") is not None, "a click on OK notifies click with sender okbtn")

    check(out.eventually(r"^timer 1 3$"), "the window timer fires")
    check(out.eventually(r"^posted 42 same-thread=1$"),
          "a message posted from another thread arrives on the window thread")

    # Drag by the title label (caption zone), in steps as a hand would.
    x0, y0 = origin()
    left, top, right, bottom = rects["title"]
    session.move_pointer(x0 + left + 40, y0 + (top + bottom) // 2)
    xdo("mousedown", "1")
    for step in range(1, 11):
        session.move_pointer(x0 + left + 40 + 8 * step, y0 + (top + bottom) // 2 + 5 * step)
        time.sleep(0.03)
    xdo("mouseup", "1")
    time.sleep(0.5)
    x1, y1 = origin()
    check(abs((x1 - x0) - 80) <= 4 and abs((y1 - y0) - 50) <= 4,
          f"dragging the caption moves the window ({x0},{y0} -> {x1},{y1})")

    click("edit", dx=10)
    xdo("type", "--delay", "40", "abc")
    check(out.wait(r"^notify textchanged edit abc$") is not None, "typing changes the edit's text")
    xdo("type", "--delay", "120", "日本")
    check(out.wait(r"^notify textchanged edit abc日本$") is not None, "non-Latin text types into the edit")

    click("combo")
    check(out.wait(r"^notify dropdown combo$") is not None, "the combo opens")
    time.sleep(0.3)
    subprocess.run(["import", "-window", "root", os.path.join(SHOTS, "toolkit-demo-dropdown.png")],
                   env=env, timeout=20)
    left, top, right, bottom = rects["combo"]
    click("combo", dx=30, dy=(bottom - top) + 1 + 26 + 13)
    check(out.wait(r"^notify itemselect combo 日本語$") is not None, "choosing an item sends itemselect")

    click("modalbtn")
    check(out.wait(r"^dialog windowinit") is not None, "the modal dialog opens")
    ok = out.wait(r"^dialog rect dlgok (\d+) (\d+) (\d+) (\d+)$")
    dialog = find_window("Demo dialog")
    click("okbtn")
    time.sleep(0.3)
    check(not out.seen(r"^notify click okbtn$.*") or out.lines.count("notify click okbtn") == 1,
          "the owner takes no clicks while the dialog is modal")
    subprocess.run(["import", "-window", "root", os.path.join(SHOTS, "toolkit-demo-modal.png")],
                   env=env, timeout=20)
    dx, dy = settled(dialog)
    l, t, r, b = (int(v) for v in ok.groups())
    session.move_pointer(dx + (l + r) // 2, dy + (t + b) // 2)
    time.sleep(0.05)
    xdo("click", "1")
    time.sleep(0.5)
    subprocess.run(["import", "-window", "root", os.path.join(SHOTS, "toolkit-demo-after-ok.png")],
                   env=env, timeout=20)
    check(out.wait(r"^modal returned 7$") is not None, "ShowModal returns the dialog's close code")

    time.sleep(0.3)
    subprocess.run(["import", "-window", "root", os.path.join(SHOTS, "toolkit-demo-screen.png")],
                   env=env, timeout=20)

    xdo("windowactivate", "--sync", window)
    session.press("alt+F4")
    try:
        code = demo.wait(timeout=10)
    except subprocess.TimeoutExpired:
        code = None
    check(code == 0 and out.seen(r"^destroy$"), f"Alt+F4 closes the window and ends the program ({code})")


if __name__ == "__main__":
    sys.exit(main())
