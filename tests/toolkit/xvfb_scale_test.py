#!/usr/bin/env python3
"""The toolkit on a HiDPI screen: with Xft.dpi 192 on a 2560x1600 Xvfb (openbox running) the
demo and the installer's main-window layout open at twice their size with 2x pictures, and
clicks land on the right controls; at 96 dpi they keep their sizes. Screenshots of both in
$TOOLKIT_SCREENSHOT_DIR."""

import os
import sys
import time

from xvfb_session import BIN_DIR, SHOTS, Session, check, failures

DEMO = os.path.join(BIN_DIR, "toolkit-demo")
SKIN = os.path.join(BIN_DIR, "skin_anima")


def scaled_run():
    with Session(size="2560x1600", resources="Xft.dpi: 192\n") as session:
        proc, out, window, (x, y, w, h) = session.open_window([DEMO], "Toolkit demo")
        check((w, h) == (1280, 960), f"demo at Xft.dpi 192: twice 640x480 ({w}x{h})")
        time.sleep(0.3)
        session.shot("scaled-demo.png", window)
        # A click in display pixels reaches the control under it in layout units.
        left, top, right, bottom = out.rects()["okbtn"]
        session.move_pointer(x + left + right, y + top + bottom)
        session.xdo("click", "1")
        check(out.wait(r"^notify click okbtn$") is not None, "demo at Xft.dpi 192: a click hits OK")
        session.close_window(proc, out, window)

        proc, out, window, (x, y, w, h) = session.open_window(
            [DEMO, "--skin", SKIN, "--layout", "MainUI.xml"], "Toolkit layout")
        check((w, h) == (1300, 1040), f"main window at Xft.dpi 192: twice 650x520 ({w}x{h})")
        time.sleep(0.3)
        session.shot("scaled-main.png", window)
        session.close_window(proc, out, window)


def plain_run():
    with Session(size="1280x800") as session:
        proc, out, window, (x, y, w, h) = session.open_window([DEMO], "Toolkit demo")
        check((w, h) == (640, 480), f"demo at 96 dpi: 640x480 ({w}x{h})")
        session.close_window(proc, out, window)
        proc, out, window, (x, y, w, h) = session.open_window(
            [DEMO, "--skin", SKIN, "--layout", "MainUI.xml"], "Toolkit layout")
        check((w, h) == (650, 520), f"main window at 96 dpi: 650x520 ({w}x{h})")
        session.shot("plain-main.png", window)
        session.close_window(proc, out, window)


def small_screen_run():
    """The main window's custom panel on a 1024x600 screen: the grown window moves back up and
    gets no taller than the screen."""
    with Session(size="1024x600") as session:
        proc, out, window, (x, y, w, h) = session.open_window(
            [DEMO, "--skin", SKIN, "--layout", "MainUI.xml"], "Toolkit layout")
        session.xdo("windowactivate", "--sync", window)
        # Install Now has the focus; four Tabs reach Custom Installation, Enter unfolds it.
        for _ in range(4):
            session.xdo("key", "Tab")
        check(out.wait(r"^notify setfocus CustomInstall$") is not None, "small screen: Tab reaches it")
        session.xdo("key", "Return")
        check(out.wait(r"^notify click CustomInstall$") is not None, "small screen: the panel opens")
        time.sleep(0.5)
        x, y, w, h = session.geometry(window)
        check(h == 600, f"small screen: the window grew, up to the screen's height ({w}x{h})")
        check(y == 0 and y + h <= 600,
              f"small screen: the grown window stays on the screen ({x},{y} {w}x{h})")
        session.shot("small-screen-grown.png")
        session.close_window(proc, out, window)


def main():
    scaled_run()
    plain_run()
    small_screen_run()
    print(f"screenshots in {SHOTS}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
