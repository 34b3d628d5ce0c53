#!/usr/bin/python3
"""Reads the installer's window through the real AT-SPI bus, as a screen reader does.

In a desktop session of its own (atspi_session) it starts accessibility-helper (the installer
against a release service that holds its answer), reads the tree before the attempt and asks the
location field for its text piece by piece, for several texts, at every offset and by every
boundary type; presses Return, reads the tree while the attempt is held and after it has failed,
presses Return again and reads it while the retry's download is held half way. It checks the
names, roles, states and values that a screen reader presents, and that what a screen reader is
to say reaches the bus as the event that makes it speak (a notification shown): nothing at
launch, a status on the way by its title, the end of an attempt with its detail and the main
button's new name, while the focus stays where it was.

Usage: accessibility-bus-test.py ACCESSIBILITY-HELPER
"""
import os
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_session as session  # noqa: E402
from atspi_session import TIMEOUT, fail, role, start, states, wait_for, walk  # noqa: E402

SERVICE_DOWN = "操作失败或被取消（curl，退出码 22）"
DOWNLOADING = "正在下载 MIRVA 1.1.0"
HALF_DOWNLOADED = "0.5 / 1.0 MB"  # what the progress poll writes when the archive stops half way
# A question about the field's text that takes longer has hung; libatspi's own limits apply
# otherwise.
TEXT_ANSWER_TIMEOUT_MS = 1000
ATSPI_CALL_TIMEOUT_MS = 800
ATSPI_STARTUP_TIMEOUT_MS = 15000

events = []
Atspi = None  # set by main() once the buses run


def record(event):
    """Keeps what a screen reader would present of the event, read as it arrives."""
    source = event.source
    events.append((event.type, event.detail1, role(source), source.get_name(), source.get_description()))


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
    status = window.find("status bar", title, where)
    expect(where, "the status's description", status.get_description(), detail)
    expect(where, "the status is focusable", "focusable" in states(status), False)


def announced(since, title=None, detail=None):
    """The events since the `since`-th that make a screen reader speak a notification named
    `title` with `detail` (any, when None): it was shown with those texts."""
    return [event for event in events[since:]
            if event[:3] == ("object:state-changed:showing", 1, "notification")
            and title in (None, event[3]) and detail in (None, event[4])]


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


# Texts for the field, with the words a screen reader gets for each (None: only checked to cover
# the text, segment after segment).
FIELD_TEXTS = [
    ("", []),
    ("/Applications/mirva", ["/", "Applications", "/", "mirva"]),
    ("/tmp/", ["/", "tmp", "/"]),
    ("  /a b/. ", None),
    ("/应用程序/米尔瓦 测试", None),
]


def segments_at(field, boundary, length):
    """The segments of the field's text by `boundary`, walked from its start by asking for the
    text at the end of the one before; fails unless each starts where it was asked and is longer
    than nothing."""
    walked, offset = [], 0
    while offset < length:
        answer = field.get_text_at_offset(offset, boundary)
        if answer.start_offset != offset or answer.end_offset <= offset:
            fail(f"text at {offset} by {boundary.value_nick}: {answer.start_offset}-{answer.end_offset}")
        walked.append((answer.content, answer.start_offset, answer.end_offset))
        offset = answer.end_offset
    return walked


def check_text_at_every_offset(field, text, words):
    """Sets the field's text over the bus and asks for its text at, before and after every offset
    by every boundary type, each answered within a second with the segment that holds the offset
    and its neighbours; the attribute run at every offset covers the whole text."""
    if not field.set_text_contents(text):
        fail(f"the field refused the text {text!r}")
    expect(f"the field set to {text!r}", "its text", field.get_text(0, -1), text)
    length = len(text)
    boundaries = {
        Atspi.TextBoundaryType.CHAR: [character for character in text],
        Atspi.TextBoundaryType.WORD_START: words,
        Atspi.TextBoundaryType.WORD_END: words,
        Atspi.TextBoundaryType.SENTENCE_START: [text] if text else [],
        Atspi.TextBoundaryType.SENTENCE_END: [text] if text else [],
        Atspi.TextBoundaryType.LINE_START: [text] if text else [],
        Atspi.TextBoundaryType.LINE_END: [text] if text else [],
    }
    for boundary, expected in boundaries.items():
        where = f"{text!r} by {boundary.value_nick}"
        walked = segments_at(field, boundary, length)
        expect(where, "the segments joined", "".join(content for content, _, _ in walked), text)
        if expected is not None:
            expect(where, "the segments", [content for content, _, _ in walked], expected)
        for offset in range(length + 1):
            index = next((i for i, (_, _, end) in enumerate(walked) if offset < end), len(walked))
            at = walked[index] if index < len(walked) else ("", length, length)
            before = walked[index - 1] if index > 0 else ("", 0, 0)
            after = walked[index + 1] if index + 1 < len(walked) else ("", length, length)
            for question, answer in ((field.get_text_at_offset, at), (field.get_text_before_offset, before),
                                     (field.get_text_after_offset, after)):
                got = question(offset, boundary)
                expect(f"{where} at {offset}", question.__name__,
                       (got.content, got.start_offset, got.end_offset), answer)
    for offset in range(length + 1):
        _, start_offset, end_offset = field.get_attribute_run(offset, False)
        expect(f"{text!r} at {offset}", "the attribute run", (start_offset, end_offset), (0, length))


def main():
    global Atspi
    helper = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as work:
        try:
            session.start_session(work)
            Atspi = session.Atspi

            # Listening before the installer starts, so that it sends these events from the start.
            listener = Atspi.EventListener.new(record)
            for kind in ("object:state-changed:showing", "object:state-changed:focused"):
                listener.register(kind)

            installer = start([helper], env=session.installer_environment(work), stdin=subprocess.PIPE)
            application = wait_for("the installer on the bus",
                                   lambda: session.application_named(os.path.basename(helper)), installer)
            window = Window(session.window_of(application, installer))
            field = window.find("text", "安装位置", "at launch")
            wait_for("the focus in the location field", lambda: window.focused() == [field], installer)
            check_initial(window)
            expect("at launch", "the notifications shown", announced(0), [])

            Atspi.set_timeout(TEXT_ANSWER_TIMEOUT_MS, ATSPI_STARTUP_TIMEOUT_MS)
            for text, words in FIELD_TEXTS:
                check_text_at_every_offset(field, text, words)
            Atspi.set_timeout(ATSPI_CALL_TIMEOUT_MS, ATSPI_STARTUP_TIMEOUT_MS)
            # The installer still answers, and the field takes its text back.
            check_text_at_every_offset(field, "/Applications/mirva", FIELD_TEXTS[1][1])
            check_initial(window)

            pressed = len(events)
            session.press("Return")
            # A status on the way is said by its title alone.
            wait_for("the announcement of the attempt", lambda: announced(pressed, "正在读取最新版本", ""), installer)
            check_held(window, field)

            released = len(events)
            installer.stdin.write(b"go\n")
            installer.stdin.flush()
            # The end is said with its detail and what the main button does now.
            wait_for("the announcement of the failure",
                     lambda: announced(released, "安装未完成", SERVICE_DOWN + "\n重试安装"), installer)
            check_failed(window, field)

            retried = len(events)
            session.press("Return")
            wait_for("the announcement of the download", lambda: announced(retried, DOWNLOADING, ""), installer)
            wait_for("the download's figures at half the archive",
                     lambda: window.find("status bar", DOWNLOADING, "during the download").get_description()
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
            session.end_all()


if __name__ == "__main__":
    main()
