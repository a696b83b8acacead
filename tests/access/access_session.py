"""A private desktop for screen-reader tests: the X session (Xvfb and openbox) from the display
tests, the accessibility bus (at-spi-bus-launcher, which brings the registry daemon) on the
private session bus that dbus-run-session gives the test, and a reader of that bus through
pyatspi: trees as tables, objects by their layout id, actions, and events collected while
the GLib loop of this process runs.

Every wait is bounded and waits for something (a name on the bus, an object, an event)."""

import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SOURCE, "tests", "support"))
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))

from xsession import XSession, check, failures, wait_until  # noqa: E402,F401

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

# The states a table shows, in this order, by short name.
SHOWN_STATES = ("enabled", "sensitive", "focusable", "focused", "checked", "visible", "showing",
                "editable", "is default", "modal", "active", "expandable")


def bus_name_owned(name):
    done = subprocess.run(["dbus-send", "--session", "--print-reply",
                           "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus.NameHasOwner", f"string:{name}"],
                          capture_output=True, text=True, timeout=30)
    return done.returncode == 0 and "boolean true" in done.stdout


class Reader:
    """The accessibility bus and a reader on it. Start it on an X session before the program,
    so the program finds the bus when its first window is built."""

    def __init__(self, x):
        if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
            raise RuntimeError("no session bus: run the test under dbus-run-session")
        self.x = x
        self.launcher = x.start([LAUNCHER, "--launch-immediately"], stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: bus_name_owned("org.a11y.Bus"), 30, "the accessibility bus runs")
        # Only now: the library asks the session bus for the accessibility bus when loaded.
        global pyatspi, GLib
        import pyatspi
        from gi.repository import GLib
        self.context = GLib.MainContext.default()
        self.events = []
        self.listening = []

    # ---- events

    def listen(self, *types):
        """Collects events of the types from now on, each as a dict read when it arrived
        (the object may be gone by the time a check looks)."""
        pyatspi.Registry.registerEventListener(self._heard, *types)
        self.listening.extend(types)

    def _heard(self, event):
        try:
            source = event.source
            record = {"type": event.type, "detail1": event.detail1, "detail2": event.detail2,
                      "any": event.any_data, "at": time.monotonic(),
                      "role": source.getRoleName() if source else "",
                      "name": source.name if source else "", "id": ident(source),
                      "source": source}
            if "value" in event.type:
                record["value"] = source.queryValue().currentValue
        except Exception as error:  # an object that went while we read it
            record = {"type": event.type, "error": str(error), "at": time.monotonic(),
                      "id": "", "role": "", "name": "", "detail1": event.detail1}
        self.events.append(record)

    def pump(self, seconds=0.0):
        """Runs this process's GLib loop (which delivers the events) for a while."""
        deadline = time.monotonic() + seconds
        while True:
            while self.context.iteration(False):
                pass
            if time.monotonic() >= deadline:
                return
            time.sleep(0.01)

    def wait_event(self, match, timeout, what, start=0):
        """The first event from index `start` for which match(event) holds."""
        deadline = time.monotonic() + timeout
        while True:
            self.pump()
            for index in range(start, len(self.events)):
                if match(self.events[index]):
                    return index, self.events[index]
            if time.monotonic() > deadline:
                raise TimeoutError(f"no event within {timeout:.0f} s: {what}")
            time.sleep(0.02)

    def wait(self, condition, timeout, what):
        """Like wait_until, with events delivered meanwhile."""
        deadline = time.monotonic() + timeout
        while True:
            self.pump()
            try:
                value = condition()
            except Exception:  # noqa: BLE001 - an object that is not there yet
                value = None
            if value:
                return value
            if time.monotonic() > deadline:
                raise TimeoutError(f"not within {timeout:.0f} s: {what}")
            time.sleep(0.05)

    # ---- objects

    def application(self, pid, timeout=30):
        def find():
            desktop = pyatspi.Registry.getDesktop(0)
            for app in desktop:
                if app is not None and app.get_process_id() == pid:
                    return app
            return None
        return self.wait(find, timeout, f"process {pid} on the accessibility bus")

    def window(self, app, name=None, role=None, timeout=30):
        """A showing window of the application, by name and/or role."""
        def find():
            for child in app:
                if child is None or not has_state(child, "showing"):
                    continue
                if (name is None or child.name == name) and \
                        (role is None or child.getRoleName() == role):
                    return child
            return None
        return self.wait(find, timeout, f"a showing window {name or ''} {role or ''}".strip())

    def close(self):
        for types in self.listening:
            try:
                pyatspi.Registry.deregisterEventListener(self._heard, types)
            except Exception:  # noqa: BLE001
                pass


def ident(node):
    """The layout id the toolkit gives a control ("" for windows and unnamed parts)."""
    try:
        for attribute in node.getAttributes() or []:
            key, _, value = attribute.partition(":")
            if key == "id":
                return value
    except Exception:  # noqa: BLE001
        pass
    return ""


def states(node):
    return {pyatspi.stateToString(state) for state in node.getState().getStates()}


def has_state(node, name):
    return name in states(node)


def walk(node, depth=0):
    yield depth, node
    for child in node:
        if child is not None:
            yield from walk(child, depth + 1)


def find(root, control_id):
    for _, node in walk(root):
        if ident(node) == control_id:
            return node
    return None


def table(root):
    """The tree as lines: indented role, name, layout id and the shown states."""
    lines = []
    for depth, node in walk(root):
        held = states(node)
        shown = ",".join(s for s in SHOWN_STATES if s in held)
        lines.append(f"{'  ' * depth}{node.getRoleName():<14} {node.name!r:<44} "
                     f"{ident(node):<22} {shown}")
    return lines


def do_action(node, name):
    """Runs the action called `name`; false when the object has none such."""
    action = node.queryAction()
    for index in range(action.nActions):
        if action.getName(index) == name:
            return action.doAction(index)
    return False


def action_names(node):
    action = node.queryAction()
    return [action.getName(index) for index in range(action.nActions)]
