#!/usr/bin/python3
"""Reads the installer's window through the real AT-SPI bus, as a screen reader does.

On a virtual X display of its own, with a D-Bus session bus and the AT-SPI bus launcher of its
own, it starts accessibility-helper (the installer against a release service that holds its
answer), reads the tree before the attempt, presses Return, reads it while the attempt is held
and after it has failed, presses Return again and reads it while the retry's download is held half
way. It checks the names, roles, states and values that a screen reader presents, and that each
new status reaches the bus as the event that a screen reader announces (a notification shown)
while the focus stays where it was.

It reads the bus with libatspi, the client library of screen readers, through the GObject
bindings that python3-pyatspi is built on.

Usage: accessibility-bus-test.py ACCESSIBILITY-HELPER
Any set-up step that fails (no X server, no bus, no registry) fails the test.
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

TIMEOUT = 30  # seconds for any one thing to happen
SERVICE_DOWN = "操作失败或被取消（curl，退出码 22）"
DOWNLOADING = "正在下载 MIRVA 1.1.0"
HALF_DOWNLOADED = "0.5 / 1.0 MB"  # what the progress poll writes when the archive stops half way

processes = []


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def start(arguments, **options):
    """Starts a process in a session of its own, which end_all() ends with everything it started."""
    process = subprocess.Popen(arguments, start_new_session=True, **options)
    processes.append(process)
    return process


def end_all():
    for process in reversed(processes):
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGTERM)
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()


def first_line_from(arguments, what):
    """Starts a server that writes its address to a pipe, whose descriptor fills "{fd}" in its
    arguments, and returns that first line."""
    reading, writing = os.pipe()
    start([argument.format(fd=writing) for argument in arguments], pass_fds=(writing,),
          stdout=subprocess.DEVNULL)
    os.close(writing)
    with os.fdopen(reading) as pipe:
        line = pipe.readline().strip()
    if not line:
        fail(f"{what} did not start")
    return line


def set_up_buses(work):
    """A virtual display, a session bus, and the AT-SPI bus launcher on it; exports their
    addresses and returns the launcher."""
    display = first_line_from(
        ["Xvfb", "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-displayfd", "{fd}"], "Xvfb")
    os.environ["DISPLAY"] = ":" + display
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = first_line_from(
        ["dbus-daemon", "--session", "--nofork", "--print-address={fd}"], "the D-Bus session bus")
    os.environ["XDG_RUNTIME_DIR"] = work
    return start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])


# What the test reads and waits for, set by main() once the buses run.
Atspi = None
GLib = None
events = []


def wait_for(what, condition, installer=None):
    """Runs the event loop until `condition()` gives something true, and returns it."""
    deadline = time.monotonic() + TIMEOUT
    context = GLib.MainContext.default()
    while True:
        result = condition()
        if result:
            return result
        if installer is not None and installer.poll() is not None:
            fail(f"the installer ended (status {installer.returncode}) while waiting for {what}")
        if time.monotonic() > deadline:
            fail(f"timed out waiting for {what}")
        if not context.iteration(False):
            time.sleep(0.01)


def bus_is_up(launcher):
    """The registry of the AT-SPI bus that `launcher` started answers."""
    if launcher.poll() is not None:
        fail(f"the AT-SPI bus launcher ended with status {launcher.returncode}")
    try:
        return Atspi.get_desktop(0).get_role_name() == "desktop frame"
    except GLib.Error:
        return False


def record(event):
    """Keeps what a screen reader would present of the event, read as it arrives."""
    source = event.source
    events.append((event.type, event.detail1, role(source), source.get_name(), source.get_description()))


def role(node):
    return node.get_role_name()


def states(node):
    return {Atspi.StateType(state).value_nick for state in node.get_state_set().get_states()}


def walk(node):
    yield node
    for index in range(node.get_child_count()):
        yield from walk(node.get_child_at_index(index))


class Window:
    """The installer's frame, read afresh over the bus at each look."""

    def __init__(self, frame):
        self.frame = frame

    def nodes(self):
        return list(walk(self.frame))

    def find(self, wanted_role, name=None, where=""):
        found = [node for node in self.nodes()
                 if role(node) == wanted_role and (name is None or node.get_name() == name)]
        if len(found) != 1:
            fail(f"{where}: {len(found)} nodes with role {wanted_role!r} and name {name!r}; tree:\n"
                 + self.dump())
        return found[0]

    def focused(self):
        return [node for node in self.nodes() if "focused" in states(node)]

    def dump(self):
        return "\n".join(f"  {role(node)} {node.get_name()!r} {sorted(states(node))}" for node in self.nodes())


def expect(where, what, actual, expected):
    if actual != expected:
        fail(f"{where}: {what} is {actual!r}, expected {expected!r}")


def check_strip(window, where, spoken):
    window.find("label", spoken, where)
    # The strip's markers stay on the screen; nothing reads them out.
    for node in window.nodes():
        if any(marker in node.get_name() for marker in "①●○✓"):
            fail(f"{where}: {role(node)} reads {node.get_name()!r}")


def check_progress(window, where, busy, value):
    bar = window.find("progress bar", "安装进度", where)
    expect(where, "busy state of the progress bar", "busy" in states(bar), busy)
    expect(where, "progress value", bar.get_current_value(), value)
    expect(where, "progress range", (bar.get_minimum_value(), bar.get_maximum_value()), (0.0, 100.0))


def check_button(window, where, title, enabled):
    button = window.find("push button", title, where)
    expect(where, f"{title} is the default button", "is-default" in states(button), True)
    expect(where, f"{title} is enabled", "sensitive" in states(button), enabled)
    for other in ("稍后", "浏览…"):
        other_button = window.find("push button", other, where)
        expect(where, f"{other} is the default button", "is-default" in states(other_button), False)


def check_status(window, where, title, detail):
    status = window.find("notification", title, where)
    expect(where, "the status's description", status.get_description(), detail)
    expect(where, "the status is focusable", "focusable" in states(status), False)


def announced(since, title, detail=None):
    """The events since the `since`-th that make a screen reader speak the notification `title`
    with `detail` (any, when None): it was shown with those texts."""
    return [event for event in events[since:]
            if event[:4] == ("object:state-changed:showing", 1, "notification", title)
            and detail in (None, event[4])]


def check_initial(window):
    where = "before the attempt"
    field = window.find("text", "安装位置", where)
    labels = [target for relation in field.get_relation_set()
              if relation.get_relation_type() == Atspi.RelationType.LABELLED_BY
              for target in (relation.get_target(i) for i in range(relation.get_n_targets()))]
    expect(where, "the field's labels", [(role(label), label.get_name()) for label in labels],
           [("label", "安装位置")])
    expect(where, "the field is editable", "editable" in states(field), True)
    check_strip(window, where, "检查版本：未开始；下载与校验：未开始；安装应用：未开始；完成：未开始")
    check_progress(window, where, busy=False, value=0.0)
    check_button(window, where, "立即安装", enabled=True)
    check_status(window, where, "安装最新版本的Velloa MIRVA", "每次安装均从正式版本服务获取最新版")
    window.find("image", "MIRVA 标志", where)
    window.find("separator", where=where)
    # Every picture is named.
    for node in window.nodes():
        if role(node) == "image" and not node.get_name():
            fail(f"{where}: an image without a name")
    return field


def focus_moved(since):
    """Focus events since the `since`-th: a screen reader would follow them away from the field."""
    return [event for event in events[since:] if event[0] == "object:state-changed:focused" and event[1] == 1]


def check_held(window, field):
    where = "while the attempt is held"
    check_status(window, where, "正在读取最新版本", "连接正式版本服务…")
    check_strip(window, where, "检查版本：进行中；下载与校验：未开始；安装应用：未开始；完成：未开始")
    check_progress(window, where, busy=True, value=0.0)
    check_button(window, where, "立即安装", enabled=False)
    expect(where, "the focused nodes", window.focused(), [field])


def check_failed(window, field):
    where = "after the failure"
    check_status(window, where, "安装未完成", SERVICE_DOWN)
    check_strip(window, where, "检查版本：进行中；下载与校验：未开始；安装应用：未开始；完成：未开始")
    check_progress(window, where, busy=False, value=0.0)
    check_button(window, where, "重试安装", enabled=True)
    expect(where, "the focused nodes", window.focused(), [field])


def check_downloading(window, field):
    where = "while the retry's download is held half way"
    # The download's progress poll writes the figures into the detail line.
    check_status(window, where, DOWNLOADING, HALF_DOWNLOADED)
    check_strip(window, where, "检查版本：已完成；下载与校验：进行中；安装应用：未开始；完成：未开始")
    check_progress(window, where, busy=False, value=50.0)
    check_button(window, where, "重试安装", enabled=False)
    expect(where, "the focused nodes", window.focused(), [field])


def main():
    global Atspi, GLib
    helper = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as work:
        try:
            launcher = set_up_buses(work)
            import gi
            gi.require_version("Atspi", "2.0")
            from gi.repository import Atspi as atspi, GLib as glib
            Atspi, GLib = atspi, glib
            wait_for("the AT-SPI registry", lambda: bus_is_up(launcher))

            # Listening before the installer starts, so that it sends these events from the start.
            listener = Atspi.EventListener.new(record)
            for kind in ("object:state-changed:showing", "object:state-changed:focused"):
                listener.register(kind)

            environment = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                               XDG_CACHE_HOME=os.path.join(work, "cache"))
            installer = start([helper], env=environment, stdin=subprocess.PIPE)
            name = os.path.basename(helper)
            application = wait_for("the installer on the bus", lambda: next(
                (app for app in (Atspi.get_desktop(0).get_child_at_index(i)
                                 for i in range(Atspi.get_desktop(0).get_child_count()))
                 if app is not None and app.get_name() == name), None), installer)
            # Every look goes to the installer over the bus, as a screen reader's does.
            application.set_cache_mask(Atspi.Cache.NONE)
            frame = wait_for("the window", lambda: next(
                (node for node in walk(application)
                 if role(node) == "frame" and node.get_name() == "MIRVA 安装程序"), None), installer)
            window = Window(frame)
            field = window.find("text", "安装位置", "at launch")
            wait_for("the focus in the location field", lambda: window.focused() == [field], installer)
            check_initial(window)

            pressed = len(events)
            subprocess.run(["xdotool", "key", "Return"], check=True)
            wait_for("the announcement of the attempt",
                     lambda: announced(pressed, "正在读取最新版本", "连接正式版本服务…"), installer)
            check_held(window, field)

            released = len(events)
            installer.stdin.write(b"go\n")
            installer.stdin.flush()
            wait_for("the announcement of the failure",
                     lambda: announced(released, "安装未完成", SERVICE_DOWN), installer)
            check_failed(window, field)

            retried = len(events)
            subprocess.run(["xdotool", "key", "Return"], check=True)
            # The progress poll may have replaced the detail by the time the event is read.
            wait_for("the announcement of the download", lambda: announced(retried, DOWNLOADING), installer)
            wait_for("the download's figures at half the archive",
                     lambda: window.find("notification", DOWNLOADING, "during the download").get_description()
                     == HALF_DOWNLOADED, installer)
            check_downloading(window, field)
            expect("during the retry", "the focus events since the first Return", focus_moved(pressed), [])
            for event in events[pressed:]:
                if event[0] == "object:state-changed:showing":
                    print("announced:", event)

            installer.send_signal(signal.SIGTERM)
            expect("at the end", "the installer's exit status", installer.wait(TIMEOUT), 0)
            print("the window reads as a screen reader needs it, through the AT-SPI bus")
        finally:
            end_all()


if __name__ == "__main__":
    main()
