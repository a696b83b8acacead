#!/usr/bin/python3
"""The real installer read and driven by a screen reader's means alone: under Xvfb with
openbox, a private session bus (the test runs under dbus-run-session) and the accessibility
bus, through pyatspi. One case a run:

    access_xvfb_test.py CASE      (VCX_BIN_DIR names the build's bin folder)

Cases: options-tree (the options window's tree as a table in English and Japanese; no
focusable control without a name; names follow a language chosen in the window; the folder
field's text), tab-focus (a focus event for each Tab press, in Tab order), quit-dialog (a
modal dialog with named buttons, answered by action), install (the whole installation by
actions, the download followed through value-changed events)."""

import os
import shutil
import sys
import tempfile

from access_session import (Reader, action_names, check, do_action, failures, find, has_state,
                            ident, states, table, walk)
from installer_session import MachineCase, Program, run_case

BIN_DIR = os.environ.get("VCX_BIN_DIR", "")
PACKAGES = os.path.join(BIN_DIR, "packages")
PRODUCT = "corvexa-setup.exe"
FRAMEWORK = "framework-web-installer.exe"


class Case(MachineCase):
    """A machine case with a screen reader's view of the session."""

    def __init__(self, name, processes):
        super().__init__(name, "vcx-access", processes, BIN_DIR)
        try:
            self.reader = Reader(self.x)
        except BaseException:
            super().close()
            raise

    def close(self):
        self.reader.close()
        super().close()

    def run(self, language="en_US.UTF-8"):
        echo = lambda line: print("  | " + line, flush=True)
        program = Program(self.processes, self.machine,
                          self.machine.env(self.x.env, language=language), echo)
        app = self.reader.application(program.proc.pid)
        return program, app

    def main_window(self, app):
        return self.reader.window(app, role="frame")


def focusable_without_name(root):
    return [f"{node.getRoleName()} {ident(node)}" for _, node in walk(root)
            if has_state(node, "focusable") and not node.name]


def print_table(title, root):
    print(f"--- {title}", flush=True)
    for line in table(root):
        print(line, flush=True)


def options_tree(case):
    seen = {}
    for language in ("en_US.UTF-8", "ja_JP.UTF-8"):
        program, app = case.run(language)
        frame = case.main_window(app)
        case.reader.wait(lambda: find(frame, "InstallNow"), 20, "the Install Now button")
        print_table(f"options window, {language}", frame)
        unnamed = focusable_without_name(frame)
        check(not unnamed, f"{language}: every focusable control has a name ({unnamed})")
        names = {ident(node): node.name for _, node in walk(frame) if ident(node)}
        roles = {ident(node): node.getRoleName() for _, node in walk(frame) if ident(node)}
        seen[language] = names
        for control, role in (("InstallNow", "push button"), ("chkOption", "check box"),
                              ("LicenseClick", "link"), ("Languagecombo", "combo box"),
                              ("filepathedit", "entry"), ("LicenseTps", "label")):
            check(roles.get(control) == role, f"{language}: {control} is a {role}")
        check(has_state(find(frame, "InstallNow"), "is default"), "Install Now is the default")
        check(has_state(find(frame, "chkOption"), "checked"), "the licence box starts checked")
        check(not has_state(find(frame, "filepathedit"), "showing"),
              "the folder field hides with the custom panel")
        check(action_names(find(frame, "chkOption")) == ["toggle"], "a check box toggles")
        check(action_names(find(frame, "InstallNow")) == ["click"], "a button clicks")
        check(program.proc.poll() is None, "the program runs")
        program.proc.terminate()
        program.wait_exit(20)
    english, japanese = seen["en_US.UTF-8"], seen["ja_JP.UTF-8"]
    check(english.get("InstallNow") == "Install Now", "English: the button's text names it")
    check(english.get("closebtn") == "Close", "English: the icon-only close button is named")
    check(english.get("chkOption", "").startswith("I have read and accept"),
          f"the licence box is named by its sentence ({english.get('chkOption')})")
    check(english.get("filepathedit") == "Installation Path", "the field is named by its label")
    for control in ("InstallNow", "closebtn", "minbtn", "chkOption", "filepathbtn"):
        check(japanese.get(control) and japanese.get(control) != english.get(control) and
              not japanese[control].isascii(),
              f"Japanese: {control} is named in Japanese ({japanese.get(control)})")

    # In one run: the custom panel by action shows the folder field with its text, and a
    # language chosen in the window renames the controls, with events.
    program, app = case.run("en_US.UTF-8")
    frame = case.main_window(app)
    case.reader.listen("object:property-change:accessible-name", "object:state-changed:showing")
    check(do_action(case.reader.wait(lambda: find(frame, "CustomInstall"), 20, "custom"),
                    "click"), "the custom-installation button clicks")
    field = case.reader.wait(lambda: (node := find(frame, "filepathedit")) and
                             has_state(node, "showing") and node, 20, "the folder field shows")
    text = field.queryText()
    folder = text.getText(0, -1)
    check(folder == os.path.join(case.machine.programs, "VeltranoCorvexa"),
          f"the field's text is the installation folder ({folder})")
    check("editable" in states(field), "the field is editable")
    combo = find(frame, "Languagecombo")
    items = [node for _, node in walk(combo) if node.getRoleName() == "list item"]
    check(len(items) >= 2, f"the language combo lists its languages ({len(items)})")
    japanese_item = [item for item in items if item.name == "日本語"]
    check(japanese_item, f"Japanese is one of them ({[i.name for i in items]})")
    if japanese_item:
        start = len(case.reader.events)
        check(do_action(japanese_item[0], "click"), "the Japanese item clicks")
        case.reader.wait_event(lambda e: e["type"].startswith(
            "object:property-change:accessible-name") and e["id"] == "InstallNow", 20,
            "Install Now is renamed", start)
        check(find(frame, "InstallNow").name == japanese["InstallNow"],
              "Install Now reads in Japanese after the change")
    program.proc.terminate()
    program.wait_exit(20)


def tab_focus(case):
    program, app = case.run()
    frame = case.main_window(app)
    case.reader.wait(lambda: has_state(frame, "active"), 20, "the window is active")
    stops = [ident(node) for _, node in walk(frame)
             if has_state(node, "focusable") and has_state(node, "showing") and
             has_state(node, "sensitive")]
    focused = [ident(node) for _, node in walk(frame) if has_state(node, "focused")]
    check(focused == ["InstallNow"], f"the default button has the focus at first ({focused})")
    print(f"tab stops: {stops}", flush=True)
    case.reader.listen("object:state-changed:focused")
    window = case.x.window("Online installation")
    at = stops.index("InstallNow")
    heard = []
    for press in range(len(stops)):
        start = len(case.reader.events)
        case.x.key(window, "Tab")
        _, event = case.reader.wait_event(lambda e: e["detail1"] == 1, 20,
                                          f"a focus event for Tab press {press + 1}", start)
        heard.append(event["id"])
    expected = [stops[(at + 1 + i) % len(stops)] for i in range(len(stops))]
    check(heard == expected, f"one focus event a Tab press, in Tab order ({heard} vs {expected})")
    program.proc.terminate()
    program.wait_exit(20)


def quit_dialog(case):
    program, app = case.run()
    frame = case.main_window(app)
    case.reader.listen("window:create")
    for answer, ends in (("Cancelbtn", False), ("Quitbtn", True)):
        start = len(case.reader.events)
        check(do_action(case.reader.wait(lambda: find(frame, "closebtn"), 20, "close"), "click"),
              "the close button clicks")
        case.reader.wait_event(lambda e: e["role"] == "dialog", 20, "the quit dialog is created",
                               start)
        dialog = case.reader.window(app, role="dialog")
        print_table(f"quit dialog, answered {answer}", dialog)
        check(has_state(dialog, "modal"), "the dialog is modal")
        buttons = {ident(node): node.name for _, node in walk(dialog)
                   if node.getRoleName() == "push button" and has_state(node, "showing")}
        check(buttons.get("Quitbtn") == "Yes" and buttons.get("Cancelbtn") == "No" and
              buttons.get("closebtn") == "Close", f"its buttons are named ({buttons})")
        check(has_state(find(dialog, "Cancelbtn"), "is default"), "No is the default")
        check(not has_state(frame, "sensitive"), "the options window waits for the answer")
        check(do_action(find(dialog, "Quitbtn" if ends else "Cancelbtn"), "click"),
              f"{answer} clicks")
        if ends:
            check(program.wait_exit(20) is not None, "Yes ends the program")
        else:
            case.reader.wait(lambda: not any(c is not None and c.getRoleName() == "dialog"
                                             for c in app), 20, "the dialog goes")
            case.reader.wait(lambda: has_state(frame, "sensitive"), 20,
                             "the options window takes input again")
            check(program.proc.poll() is None, "No keeps the program running")


def install(case):
    for name in (PRODUCT, FRAMEWORK):
        case.servers.serve(os.path.join(PACKAGES, name))
    base = case.servers.base()
    case.servers.write_remote_ini(f"{base}/{PRODUCT}", f"{base}/{FRAMEWORK}")
    # Slow enough that the bar moves for some seconds.
    case.servers.start_nginx(limit_rate="2m")
    program, app = case.run()
    frame = case.main_window(app)
    case.reader.listen("object:state-changed:checked", "object:state-changed:sensitive",
                       "object:state-changed:showing",
                       "object:value-changed", "object:property-change:accessible-value",
                       "window:create", "object:text-changed",
                       "object:property-change:accessible-name")
    licence = case.reader.wait(lambda: find(frame, "chkOption"), 20, "the licence box")
    install_now = find(frame, "InstallNow")
    for expect_checked in (False, True):
        start = len(case.reader.events)
        check(do_action(licence, "toggle"), "the licence box toggles")
        case.reader.wait_event(lambda e: e["type"] == "object:state-changed:checked" and
                               e["id"] == "chkOption" and e["detail1"] == int(expect_checked),
                               20, f"the box is {'checked' if expect_checked else 'cleared'}",
                               start)
        case.reader.wait(lambda: has_state(install_now, "sensitive") == expect_checked, 20,
                         "Install Now follows the box")
    start = len(case.reader.events)
    check(do_action(install_now, "click"), "Install Now clicks")
    case.reader.wait_event(lambda e: e["type"] == "window:create" and e["role"] == "frame", 60,
                           "the download window is created", start)
    download = case.reader.window(app, name="Veltrano Corvexa", role="frame")
    bar = case.reader.wait(lambda: next((node for _, node in walk(download)
                                         if node.getRoleName() == "progress bar"), None), 20,
                           "the progress bar")
    value = bar.queryValue()
    check(value.minimumValue == 0 and value.maximumValue == 100, "the bar runs from 0 to 100")
    _, finished = case.reader.wait_event(
        lambda e: e["id"] == "StartNow" and e["type"].startswith("object:state-changed") and
        e["detail1"] == 1 and "showing" in e["type"] or
        (e["id"] == "Download_PageOver_Title" and "showing" in e["type"]), 240,
        "the finished page shows")
    case.reader.pump(0.5)
    kinds = {e["type"] for e in case.reader.events if "value" in e["type"]}
    print(f"value event kinds: {kinds}", flush=True)
    kind = "object:value-changed" if "object:value-changed" in kinds else \
        "object:property-change:accessible-value"
    values = [(e["at"], e["value"]) for e in case.reader.events if e["type"] == kind]
    print(f"value-changed events: {[round(v, 1) for _, v in values]}", flush=True)
    check(len(values) >= 2, f"the download's progress was heard ({len(values)} events)")
    numbers = [v for _, v in values]
    check(all(0 <= v <= 100 for v in numbers), "the values are percentages")
    gaps = [b[0] - a[0] for a, b in zip(values, values[1:])]
    check(all(gap > 0.35 for gap in gaps),
          f"at most two a second (the gaps between them: {[round(g, 2) for g in gaps]})")
    statuses = [e["any"] for e in case.reader.events if e["type"] == "object:text-changed:insert"]
    print(f"status texts heard: {statuses[:12]}", flush=True)
    check(statuses, "status text changes were heard")
    start_now = case.reader.wait(lambda: (node := find(download, "StartNow")) and
                                 has_state(node, "showing") and node, 20, "Start Now shows")
    check(start_now.name == "Start Now", f"Start Now is named ({start_now.name})")
    check(do_action(start_now, "click"), "Start Now clicks")
    check(program.wait_exit(30) == 0, "Start Now ends the program with 0")
    case.machine.wait_product(program)
    check(os.path.isfile(case.machine.installed_program()), "the product is installed")


CASES = {
    "options-tree": options_tree,
    "tab-focus": tab_focus,
    "quit-dialog": quit_dialog,
    "install": install,
}


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in CASES:
        print("usage: access_xvfb_test.py " + "|".join(CASES), file=sys.stderr)
        return 2
    return run_case(lambda processes: Case(sys.argv[1], processes), CASES[sys.argv[1]])


if __name__ == "__main__":
    sys.exit(main())
