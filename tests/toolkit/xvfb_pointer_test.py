#!/usr/bin/env python3
"""Pointer shapes, tooltips and a fractional scale on a real X display: with Xft.dpi 144 on a
1920x1200 Xvfb (openbox running) the demo and the installer's main-window layout open at 1.5
times their size; the pointer is a text cursor over the edit, a hand over the link and an
arrow elsewhere (read back from the X server through cursor_probe), also in a window that
opens under a resting pointer; an icon-only button shows its tooltip in a small
override-redirect window of the tooltip type, at 1.5 times its size, below the pointer.
Screenshots in $TOOLKIT_SCREENSHOT_DIR."""

import os
import re
import subprocess
import sys

from xvfb_session import BIN_DIR, Session, check, failures, wait_until

DEMO = os.path.join(BIN_DIR, "toolkit-demo")
SKIN = os.path.join(BIN_DIR, "skin_anima")
PROBE = os.path.join(BIN_DIR, "cursor_probe")
SCALE = 1.5

# What the pointer is over, and the names a cursor theme gives that shape.
SHAPES = [
    ("okbtn", "arrow", {"left_ptr", "default", "arrow"}),
    ("edit", "text", {"xterm", "text", "ibeam"}),
    ("link", "hand", {"hand2", "hand1", "pointer", "hand"}),
    ("title", "arrow", {"left_ptr", "default", "arrow"}),
]


def cursor(session):
    done = subprocess.run([PROBE], env=session.env, capture_output=True, text=True, timeout=10)
    found = re.search(r"name=(\S*) size=(\d+)x(\d+) hot=(\d+),(\d+) pixels=(\w+)", done.stdout)
    return found.groups() if found else None


def shown_cursor(session, names):
    """The pointer as the server shows it once it is one of `names` (or a shape without a
    name): the program changes it when it has handled the move. The last read after 5 s."""
    last = [None]

    def arrived():
        last[0] = cursor(session)
        return last[0] if last[0] and (not last[0][0] or last[0][0] in names) else None

    try:
        return wait_until(arrived, 5, "the pointer's shape", interval=0.1)
    except TimeoutError:
        return last[0]


def comes_true(condition, timeout=5):
    """What the condition gives once it holds, within the timeout; None when it never did."""
    try:
        return wait_until(condition, timeout, "the program's windows", interval=0.1)
    except TimeoutError:
        return None


def point_at(session, window, rect):
    x, y, _, _ = session.geometry(window)
    left, top, right, bottom = rect
    session.move_pointer(x + round((left + right) / 2 * SCALE), y + round((top + bottom) / 2 * SCALE))
    return x + round((left + right) / 2 * SCALE), y + round((top + bottom) / 2 * SCALE)


def pointer_shapes(session):
    proc, out, window, (x, y, w, h) = session.open_window([DEMO], "Toolkit demo")
    check((w, h) == (960, 720), f"demo at Xft.dpi 144: 1.5 times 640x480 ({w}x{h})")
    session.shot("pointer-demo-1.5.png", window)
    places = out.rects()
    seen = {}
    for control, shape, names in SHAPES:
        point_at(session, window, places[control])
        found = shown_cursor(session, names)
        check(found is not None, f"the pointer over {control} can be read")
        if not found:
            continue
        name, fingerprint = found[0], found[5]
        if name:
            check(name in names, f"over {control} the pointer is a {shape} ({name})")
        seen.setdefault(shape, set()).add(fingerprint)
    check(all(len(prints) == 1 for prints in seen.values()),
          f"one look per shape, the arrow back after the others ({seen})")
    check(len(set().union(*seen.values())) == 3, f"arrow, text cursor and hand all differ ({seen})")
    session.close_window(proc, out, window)


def pointer_before_the_window(session):
    """The pointer rests where the edit will be before the window exists: the window maps
    under it, and the shape asked for then (before the first frame) must still be shown."""
    proc, out, window, (x, y, _, _) = session.open_window([DEMO], "Toolkit demo")
    edit = out.rects()["edit"]
    session.close_window(proc, out, window)
    session.move_pointer(x + round((edit[0] + edit[2]) / 2 * SCALE),
                         y + round((edit[1] + edit[3]) / 2 * SCALE))
    proc, out, window, (again_x, again_y, _, _) = session.open_window([DEMO], "Toolkit demo")
    check((again_x, again_y) == (x, y), f"the demo opens where it did ({again_x},{again_y})")
    names = SHAPES[1][2]
    found = shown_cursor(session, names)
    check(found is not None and found[0] in names,
          f"a window opened under the pointer shows the text cursor over its edit ({found})")
    session.close_window(proc, out, window)


def windows_of(session, pid):
    return session.xdo("search", "--all", "--onlyvisible", "--pid", str(pid)).split()


def tooltip_run(session):
    proc, out, window, (x, y, w, h) = session.open_window(
        [DEMO, "--skin", SKIN, "--layout", "MainUI.xml"], "Toolkit layout")
    check((w, h) == (975, 780), f"main window at Xft.dpi 144: 1.5 times 650x520 ({w}x{h})")
    session.shot("scaled-1.5-main.png", window)

    # The minimise button of the layout, in layout units.
    pointer = point_at(session, window, (580, 6, 608, 34))
    tip = comes_true(lambda: next((w for w in windows_of(session, proc.pid) if w != window),
                                      None))
    check(tip is not None, "resting on the minimise button shows a tooltip window")
    if tip:
        info = subprocess.run(["xwininfo", "-id", tip], env=session.env, capture_output=True,
                              text=True).stdout
        kind = subprocess.run(["xprop", "-id", tip, "_NET_WM_WINDOW_TYPE"], env=session.env,
                              capture_output=True, text=True).stdout
        check("Override Redirect State: yes" in info, "the tooltip is override-redirect")
        check("TOOLTIP" in kind, f"the tooltip has the tooltip window type ({kind.strip()})")
        tx, ty, tw, th = session.geometry(tip)
        check(ty > pointer[1] and ty - pointer[1] <= 40 * SCALE,
              f"the tooltip is just below the pointer ({tx},{ty} under {pointer})")
        check(30 <= th <= 40, f"the tooltip is drawn at 1.5 times its height ({tw}x{th})")
        session.shot("tooltip-1.5.png", window, margin=80)
        session.move_pointer(x + 300, y + 250)
        comes_true(lambda: tip not in windows_of(session, proc.pid))
        check(tip not in windows_of(session, proc.pid), "leaving the button hides the tooltip")
    session.close_window(proc, out, window)


def main():
    with Session(size="1920x1200", resources="Xft.dpi: 144\n") as session:
        pointer_shapes(session)
        pointer_before_the_window(session)
        tooltip_run(session)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
