"""A desktop session of a test's own, as a screen reader sees one: a virtual X display, a D-Bus
session bus and the AT-SPI bus, and the installer's window read through libatspi (the client
library of screen readers, through the GObject bindings that python3-pyatspi is built on).

Any set-up step that fails (no X server, no bus, no registry) fails the test.
"""
import os
import signal
import subprocess
import sys
import time

TIMEOUT = 30  # seconds for any one thing to happen

processes = []

# Set by start_session() once the buses run.
Atspi = None
GLib = None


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


def wait_for(what, condition, process=None, timeout=TIMEOUT):
    """Runs the event loop until `condition()` gives something true, and returns it. Fails when
    `process` ends first."""
    deadline = time.monotonic() + timeout
    context = GLib.MainContext.default()
    while True:
        result = condition()
        if result:
            return result
        if process is not None and process.poll() is not None:
            fail(f"{process.args[0]} ended (status {process.returncode}) while waiting for {what}")
        if time.monotonic() > deadline:
            fail(f"timed out waiting for {what}")
        if not context.iteration(False):
            time.sleep(0.01)


def start_session(work):
    """A virtual display, a session bus, and the AT-SPI bus launcher on it, with their addresses
    exported to every process started later; returns once the AT-SPI registry answers."""
    global Atspi, GLib
    display = first_line_from(
        ["Xvfb", "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-displayfd", "{fd}"], "Xvfb")
    os.environ["DISPLAY"] = ":" + display
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = first_line_from(
        ["dbus-daemon", "--session", "--nofork", "--print-address={fd}"], "the D-Bus session bus")
    os.environ["XDG_RUNTIME_DIR"] = work
    launcher = start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi as atspi, GLib as glib
    Atspi, GLib = atspi, glib
    wait_for("the AT-SPI registry", lambda: registry_answers(launcher))


def registry_answers(launcher):
    if launcher.poll() is not None:
        fail(f"the AT-SPI bus launcher ended with status {launcher.returncode}")
    try:
        return Atspi.get_desktop(0).get_role_name() == "desktop frame"
    except GLib.Error:
        return False


def application_named(name):
    """The application of that name on the bus, None while there is none."""
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(index)
        if application is not None and application.get_name() == name:
            return application
    return None


def installer_environment(work):
    """The environment in which the installer shows its window on the session's display and
    always talks to the AT-SPI bus, with a cache folder in `work`."""
    return dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                XDG_CACHE_HOME=os.path.join(work, "cache"))


def role(node):
    return node.get_role_name()


def states(node):
    return {Atspi.StateType(state).value_nick for state in node.get_state_set().get_states()}


def walk(node):
    yield node
    for index in range(node.get_child_count()):
        yield from walk(node.get_child_at_index(index))


def window_of(application, process):
    """The installer's frame, once it is on the bus; every look at it goes to the installer over
    the bus, as a screen reader's does."""
    application.set_cache_mask(Atspi.Cache.NONE)
    return wait_for("the window", lambda: next(
        (node for node in walk(application) if role(node) == "frame" and node.get_name() == "MIRVA 安装程序"),
        None), process)


def press(*keys):
    subprocess.run(["xdotool", "key", "--delay", "50", *keys], check=True)
