#!/usr/bin/env python3
"""The demo without a display: the real installer under Xvfb with openbox, clicked through
with xdotool against the local package server, in English and in Japanese, with a screenshot
of every page in the folder given.

    demo_xvfb.py BUILD_BIN_DIR SHOTS_DIR

Each language runs on a private machine (home and Downloads, registry store, installation
folder), so the runs do not touch this one: a first installation (main window, downloading,
the slides and a transition between two of them, finished page, the close question), a
second run (the earlier-installation question, the packages already on disk, Start Now and
the installed product), a run with the server down (offline page) and one whose installer
fails (error page). Nothing is left running."""

import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from installer_session import (DIALOG_QUIT, DOWNLOAD_CLOSE, DOWNLOAD_START_NOW, DOWNLOAD_TITLE,  # noqa: E402
                               MAIN_INSTALL_NOW, MAIN_TITLE, UNINSTALL_KEY, Machine, Processes, Program,
                               ScreenArea,
                               Servers, XSession, wait_until)

PRODUCT = "corvexa-setup.exe"
FRAMEWORK = "framework-web-installer.exe"
LANGUAGES = {"en": "en_US.UTF-8", "ja": "ja_JP.UTF-8"}


def say(line):
    print(line, flush=True)


def run_language(code, bin_dir, shots, processes):
    root = tempfile.mkdtemp(prefix=f"vcx-demo-{code}-")
    try:
        x = XSession(processes, root)
        servers = Servers(processes, os.path.join(root, "servers"))
        for name in (PRODUCT, FRAMEWORK):
            servers.serve(os.path.join(bin_dir, "packages", name))
        base = servers.base()
        servers.write_remote_ini(f"{base}/{PRODUCT}", f"{base}/{FRAMEWORK}")
        servers.start_nginx()
        machine = Machine(bin_dir, os.path.join(root, "machine"))
        machine.configure(f"127.0.0.1:{servers.nginx_port}", servers.ca_file)
        # Slow installers, so that every slide shows while they run.
        env = machine.env(x.env, LANGUAGES[code], VCX_STANDIN_SETUP_STEP_MS="2500",
                          VCX_STANDIN_FRAMEWORK_STEP_MS="200")

        def shot(label):
            path = x.screenshot(os.path.join(shots, f"{code}-{label}.png"))
            say(f"  {os.path.basename(path)}")
            return path

        def show_result_page(program, page, label):
            """Waits for the page, takes its picture and closes the window from it."""
            window = x.window(DOWNLOAD_TITLE)
            program.out.wait(rf"^download window: {page}", 120)
            time.sleep(0.3)
            shot(label)
            x.key(window, "alt+F4")
            program.wait_exit(20)

        def start(**extra):
            return Program(processes, machine, dict(env, **extra))

        say(f"[{code}] first installation")
        program = start()
        main = x.window(MAIN_TITLE)
        time.sleep(0.5)
        shot("01-main-window")
        x.click(main, MAIN_INSTALL_NOW)
        window = x.window(DOWNLOAD_TITLE)
        cursor = program.out.wait(r"^download window: slide 1$", 60)
        slide_one_seen = time.monotonic()
        shot("02-downloading-slide-1")
        # The next transition starts 8 s after this one ended: the slide area is read in a
        # row from just before it until slide 2 is reported; a read that is neither slide
        # shows a frame of the transition.
        wx, wy = x.origin(window)
        area = (wx, wy + 40, 650, 328)
        screen = ScreenArea(x.env["DISPLAY"])
        slide_one = screen.read(*area)
        time.sleep(max(0.0, slide_one_seen + 7.5 - time.monotonic()))
        frames = []
        while not program.out.find(r"^download window: slide 2$", cursor) and len(frames) < 60:
            pixels = screen.read(*area)
            if pixels != slide_one and (not frames or pixels != frames[-1]):
                frames.append(pixels)
        cursor = program.out.wait(r"^download window: slide 2$", 30, cursor)
        slide_two = screen.read(*area)
        screen.close()
        shot("04-slide-2")
        between = [pixels for pixels in frames if pixels != slide_two]
        if between:
            picture = os.path.join(shots, f"{code}-03-transition-1-to-2.png")
            ScreenArea.write_png(between[len(between) // 2], 650, 328, picture)
            say(f"  {os.path.basename(picture)} (the slide area, one of {len(between)} "
                "frames between slides 1 and 2)")
        else:
            say("  no frame between slides 1 and 2 was caught")
        for number in (3, 4):
            cursor = program.out.wait(
                rf"^download window: (slide {number}|finished page)", 40, cursor)
            if "finished" in program.out.lines[cursor - 1]:
                break
            shot(f"04-slide-{number}")
        program.out.wait(r"^download window: finished page", 180)
        time.sleep(0.3)
        shot("05-finished")
        x.click(window, DOWNLOAD_CLOSE)
        close = x.window("CCloseDialog")
        shot("06-close-question")
        x.click(close, DIALOG_QUIT)
        program.wait_exit(20)

        say(f"[{code}] second run: earlier installation, packages on disk")
        program = start(VCX_STANDIN_SETUP_STEP_MS="60")
        main = x.window(MAIN_TITLE)
        x.click(main, MAIN_INSTALL_NOW)
        dialog = x.window("CInstallCheckDialog")
        shot("07-earlier-installation")
        x.click(dialog, DIALOG_QUIT)
        window = x.window(DOWNLOAD_TITLE)
        program.out.wait(r"^download window: finished page", 120)
        x.click(window, DOWNLOAD_START_NOW)
        program.wait_exit(20)
        wait_until(machine.product_pids, 20, "the installed product runs")
        time.sleep(1.0)
        shot("08-product-started")
        machine.end_product()

        say(f"[{code}] the package server down")
        servers.stop_nginx()
        program = start()
        x.click(x.window(MAIN_TITLE), MAIN_INSTALL_NOW)
        x.click(x.window("CInstallCheckDialog"), DIALOG_QUIT)
        show_result_page(program, "offline page", "09-offline")

        say(f"[{code}] an installer that fails")
        # Without the earlier installation, so that the final check finds no product.
        shutil.rmtree(machine.product_folder(), ignore_errors=True)
        machine.reg("delete", "HKLM", UNINSTALL_KEY)
        servers.start_nginx()
        program = start(VCX_STANDIN_SETUP_FAIL="1", VCX_STANDIN_SETUP_STEP_MS="60")
        x.click(x.window(MAIN_TITLE), MAIN_INSTALL_NOW)
        show_result_page(program, "error page", "10-install-error")
        machine.end_product()
    finally:
        processes.stop_all()
        shutil.rmtree(root, ignore_errors=True)


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    bin_dir, shots = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    os.makedirs(shots, exist_ok=True)
    processes = Processes()
    try:
        for code in LANGUAGES:
            run_language(code, bin_dir, shots, processes)
    except (TimeoutError, RuntimeError) as error:
        print(f"demo: {error}", file=sys.stderr)
        return 1
    finally:
        processes.stop_all()
    say(f"Screenshots of every page: {shots}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
