#!/usr/bin/python3
"""Reads a running program's accessibility tree from the AT-SPI bus, as a screen reader does.

atspi_tree.py tree <pid> <seconds>
    Waits (at most <seconds>) for the program with process id <pid> on the accessibility bus, then prints
    its tree, one object a line: depth, role, name, description, states, actions and, for an object with
    a text interface, its text (else "-"), separated by tabs (tabs and line breaks inside the texts become
    spaces).
atspi_tree.py click <pid> <role> <name>
    Does the first action of the first object with that role and name.
atspi_tree.py extents <pid> <role> <name>
    Prints the screen rectangle of the first object with that role and name: x, y, width and height.
atspi_tree.py focus <pid> <seconds> <file>
    Writes "ready" to the file once it listens, then for <seconds> one line per object that gains the
    focus (the program's and its web engine's): role, name and description, separated by tabs.
atspi_tree.py events <pid> <seconds> <file> <event>...
    Writes "ready" to the file once it listens, then for <seconds> one line per event of those kinds (such
    as object:state-changed:selected): kind, the source's role and name, and the event's first detail,
    separated by tabs.

Exit status 77: the accessibility bus cannot be reached (its services are not there); 1: the program did
not appear or the object was not found.
"""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

NO_BUS = 77
MAX_DEPTH = 40
# A big headline page hangs thousands of objects straight below its document.
MAX_CHILDREN = 5000


def accessibility_bus():
    """The address of the accessibility bus, started by D-Bus activation; exits with NO_BUS without one."""
    try:
        session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        reply = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                  GLib.VariantType.new("(s)"), Gio.DBusCallFlags.NONE, 10000, None)
        return reply.unpack()[0]
    except GLib.Error as error:
        print("the accessibility bus cannot start: %s" % error.message, file=sys.stderr)
        sys.exit(NO_BUS)


def program(pid, seconds):
    accessibility_bus()
    deadline = time.monotonic() + seconds
    while True:
        try:
            desktop = Atspi.get_desktop(0)
            count = desktop.get_child_count()
        except Exception as error:  # the bus itself cannot be reached
            print("accessibility bus: %s" % error, file=sys.stderr)
            sys.exit(NO_BUS)
        for index in range(count):
            app = desktop.get_child_at_index(index)
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:
                pass
        if time.monotonic() > deadline:
            print("the program %d is not on the accessibility bus" % pid, file=sys.stderr)
            sys.exit(1)
        time.sleep(0.2)


def flat(text):
    return (text or "").replace("\t", " ").replace("\n", " ")


def line(obj, depth):
    states = ",".join(sorted(state.value_nick for state in obj.get_state_set().get_states()))
    actions = ""
    action = obj.get_action_iface()
    if action is not None:
        actions = ",".join(action.get_action_name(i) for i in range(action.get_n_actions()))
    text = "-"
    text_iface = obj.get_text_iface()
    if text_iface is not None:
        text = flat(text_iface.get_text(0, -1))
    return "\t".join([str(depth), obj.get_role_name(), flat(obj.get_name()), flat(obj.get_description()),
                      states, actions, text])


def walk(obj, depth, visit):
    try:
        visit(obj, depth)
        count = obj.get_child_count()
    except Exception as error:
        print("%d\terror\t%s" % (depth, flat(str(error))))
        return None
    if depth >= MAX_DEPTH:
        return None
    for index in range(min(count, MAX_CHILDREN)):
        child = obj.get_child_at_index(index)
        if child is not None:
            found = walk(child, depth + 1, visit)
            if found is not None:
                return found
    return None


def listen(out, seconds, handler, kinds):
    """Hands the events of the given kinds to handler for so many seconds, once "ready" is written to out."""
    listener = Atspi.EventListener.new(handler)
    for kind in kinds:
        listener.register(kind)
    out.write("ready\n")
    out.flush()
    GLib.timeout_add(int(seconds * 1000), Atspi.event_quit)
    Atspi.event_main()
    out.close()
    return 0


def main():
    command, pid = sys.argv[1], int(sys.argv[2])
    if command == "tree":
        app = program(pid, float(sys.argv[3]))
        walk(app, 0, lambda obj, depth: print(line(obj, depth)))
        return 0
    if command == "click":
        role, name = sys.argv[3], sys.argv[4]
        app = program(pid, 10)
        found = []

        def visit(obj, depth):
            if not found and obj.get_role_name() == role and obj.get_name() == name:
                found.append(obj)

        walk(app, 0, visit)
        if not found or found[0].get_action_iface() is None:
            print("no %s named %s" % (role, name), file=sys.stderr)
            return 1
        return 0 if found[0].get_action_iface().do_action(0) else 1
    if command == "extents":
        role, name = sys.argv[3], sys.argv[4]
        app = program(pid, 10)
        found = []

        def visit(obj, depth):
            if not found and obj.get_role_name() == role and obj.get_name() == name:
                found.append(obj)

        walk(app, 0, visit)
        component = found[0].get_component_iface() if found else None
        if component is None:
            print("no %s named %s" % (role, name), file=sys.stderr)
            return 1
        rect = component.get_extents(Atspi.CoordType.SCREEN)
        print("%d %d %d %d" % (rect.x, rect.y, rect.width, rect.height))
        return 0
    if command == "focus":
        seconds, path = float(sys.argv[3]), sys.argv[4]
        program(pid, 10)
        out = open(path, "w")

        def on_focus(event):
            try:
                # The page's objects live in the web engine's own process: every process on the test's
                # private bus is the program's.
                if event.detail1 != 1:
                    return
                source = event.source
                out.write("\t".join([source.get_role_name(), flat(source.get_name()),
                                     flat(source.get_description())]) + "\n")
                out.flush()
            except Exception as error:  # an object gone before it was read
                out.write("error\t%s\t\n" % flat(str(error)))
                out.flush()

        return listen(out, seconds, on_focus, ["object:state-changed:focused"])
    if command == "events":
        seconds, path, kinds = float(sys.argv[3]), sys.argv[4], sys.argv[5:]
        program(pid, 10)
        out = open(path, "w")

        def on_event(event):
            try:
                source = event.source
                out.write("\t".join([event.type, source.get_role_name(), flat(source.get_name()),
                                     str(event.detail1)]) + "\n")
            except Exception as error:  # an object gone before it was read
                out.write("error\t%s\t\t\n" % flat(str(error)))
            out.flush()

        return listen(out, seconds, on_event, kinds)
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
