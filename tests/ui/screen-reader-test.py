#!/usr/bin/python3
"""What a blind user hears: the installer presented by the real screen reader.

In a desktop session of its own (atspi_session) it starts speech-dispatcher with a voice of the
test's own, speech-recorder.py, which records each utterance with its start and end and takes as
long to say it as a voice would; then Orca, with its default settings; then screen-reader-helper,
the installer against a release service that refuses its first query. It drives the window by
keyboard as a blind user does: tabs away from the location field, which holds a destination of
the test, and back, presses Return (the attempt fails), then Return again once the service offers
a release, whose download it holds half way until its status has been said, and which the attempt
then installs there. It checks from the record what the user hears:

- at launch, first the window or the focused field, not the status line;
- the field's value whole, each time the focus lands on it;
- the failure's status and detail, and the main button's new name;
- the download's status, which stands, by its title alone;
- "安装完成" starting within a few seconds of the installation's end, with no key pressed since
  the Return that started it.

It prints the record from the launch on, as a transcript.

Usage: screen-reader-test.py SCREEN-READER-HELPER
"""
import json
import os
import signal
import subprocess
import sys
import tempfile
import time
import unicodedata

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_session as session  # noqa: E402
from atspi_session import fail, press, start, wait_for  # noqa: E402

RECORDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "speech-recorder.py")
RESULT_DELAY = 5  # seconds from the installation's end within which the result must start
SERVICE_DOWN = "操作失败或被取消（curl，退出码 22）"
DOWNLOADING = "正在下载 MIRVA 9.9.9"
DOWNLOADING_DETAIL = "从 CDN 下载，网络中断后可继续"

SPEECHD_CONF = """\
AddModule "recorder" "sd_generic" "recorder.conf"
DefaultModule recorder
LanguageDefaultModule "en" "recorder"
LanguageDefaultModule "zh" "recorder"
# The voice makes no sound; speech-dispatcher needs an audio output all the same.
AudioOutputMethod "libao"
"""

# The generic module hands each utterance, stripped of its markup, to the recorder.
RECORDER_CONF = f"""\
GenericExecuteSynth "printf %s \\'$DATA\\' | {RECORDER}"
GenericLanguage "en" "en" "utf-8"
GenericLanguage "zh" "zh" "utf-8"
AddVoice "en" "MALE1" "recorder"
AddVoice "zh" "MALE1" "recorder"
"""


class Record:
    """The utterances that the recorder has written, read afresh at each look."""

    def __init__(self, path):
        self.path = path

    def utterances(self):
        """Each utterance in order: its text, start, and end (None while it is said, or when it
        was cut off)."""
        if not os.path.exists(self.path):
            return []
        said, ends = [], {}
        with open(self.path, encoding="utf-8") as record:
            for line in record:
                entry = json.loads(line)
                if "end" in entry:
                    ends[entry["started"]] = entry["end"]
                else:
                    said.append(entry)
        return [{"text": entry["text"], "start": entry["start"], "end": ends.get(entry["start"])}
                for entry in said]

    def since(self, moment):
        return [utterance for utterance in self.utterances() if utterance["start"] >= moment]

    def first_saying(self, moment, words):
        """The first utterance since `moment` that holds `words`, None while there is none."""
        return next((utterance for utterance in self.since(moment) if holds(utterance["text"], words)), None)


def holds(spoken, words):
    """Whether `spoken` says `words`. On the way to the voice, full-width punctuation becomes its
    ASCII form ("（" "(", "…" "...")."""
    return unicodedata.normalize("NFKC", words) in unicodedata.normalize("NFKC", spoken)


def start_speech(work):
    """speech-dispatcher with the recording voice only, on a socket of the session's own."""
    configuration = os.path.join(work, "speech-dispatcher-configuration")
    os.makedirs(os.path.join(configuration, "modules"))
    with open(os.path.join(configuration, "speechd.conf"), "w") as conf:
        conf.write(SPEECHD_CONF)
    with open(os.path.join(configuration, "modules", "recorder.conf"), "w") as conf:
        conf.write(RECORDER_CONF)
    with open(os.path.join(work, ".libao"), "w") as libao:
        libao.write("default_driver=null\n")
    socket = os.path.join(work, "speechd.sock")
    os.environ["SPEECHD_ADDRESS"] = "unix_socket:" + socket
    os.environ["SPEECH_RECORD"] = os.path.join(work, "speech.jsonl")
    speech = start(["speech-dispatcher", "--run-single", "--timeout", "0", "--config-dir", configuration,
                    "--communication-method", "unix_socket", "--socket-path", socket, "--log-dir", work],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for("speech-dispatcher's socket", lambda: os.path.exists(socket), speech)
    return Record(os.environ["SPEECH_RECORD"])


def start_orca(work, record):
    """Orca with its default settings, once it speaks."""
    orca = start(["orca", "--replace"], stdout=open(os.path.join(work, "orca.log"), "w"), stderr=subprocess.STDOUT)
    wait_for("Orca's first words", lambda: record.utterances(), orca, timeout=60)
    return orca


def transcript(record, since):
    lines = []
    for utterance in record.since(since):
        end = f"{utterance['end'] - since:6.2f}" if utterance["end"] else "   cut"
        lines.append(f"  {utterance['start'] - since:6.2f} {end}  {utterance['text']!r}")
    return "\n".join(lines)


def main():
    helper = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as work:
        # Orca keeps its settings, and libao its driver, in this home.
        os.environ.update(HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"),
                          XDG_DATA_HOME=os.path.join(work, "data"), LANG="C.UTF-8")
        record = None
        launched = time.time()
        try:
            session.start_session(work)
            record = start_speech(work)
            orca = start_orca(work, record)

            # Status changes as the bus carries them, with the time each reached the test.
            statuses = []

            def keep_status(event):
                try:
                    if session.role(event.source) == "status bar":
                        statuses.append((time.time(), event.source.get_name()))
                except session.GLib.Error:
                    pass  # a node that has gone since, such as an alert's

            listener = session.Atspi.EventListener.new(keep_status)
            listener.register("object:property-change:accessible-name")

            launched = time.time()
            destination = os.path.join(work, "Applications")
            installer = start([helper, destination], env=session.installer_environment(work), stdin=subprocess.PIPE)
            application = wait_for("the installer on the bus",
                                   lambda: session.application_named(os.path.basename(helper)), installer)
            session.window_of(application, installer)

            # Launch: the focus first, and the field's value whole.
            wait_for("the destination spoken", lambda: record.first_saying(launched, destination), installer)
            first = record.since(launched)[0]["text"]
            if "MIRVA 安装程序" not in first and "安装位置" not in first:
                fail(f"the first words at launch are {first!r}, not the window's or the field's name")

            # The focus leaves the field and lands on it again.
            press("Tab")
            returned = time.time()
            press("shift+Tab")
            wait_for("the destination spoken again", lambda: record.first_saying(returned, destination), installer)
            check_field_spoken_whole(record, launched, destination)

            # The first attempt fails: its status, its detail and what the button does now.
            failing = time.time()
            press("Return")
            for words in ("安装未完成", SERVICE_DOWN, "重试安装"):
                wait_for(f"{words!r} spoken", lambda: record.first_saying(failing, words), installer)

            # The retry's download stands until its status has been said; nothing is pressed until
            # the result has been heard.
            installer.stdin.write(b"serve\n")
            installer.stdin.flush()
            retried = time.time()
            press("Return")
            wait_for("the download's status said", lambda: record.first_saying(retried, DOWNLOADING), installer)
            installer.stdin.write(b"go on\n")
            installer.stdin.flush()
            ended = wait_for("the installation's end", lambda: next(
                (moment for moment, name in statuses if moment >= retried and name == "安装完成"), None), installer)
            result = wait_for("the result spoken", lambda: record.first_saying(retried, "安装完成"), installer)
            if result["start"] - ended > RESULT_DELAY:
                fail(f"the result started {result['start'] - ended:.1f} s after the installation's end")
            for words in ("MIRVA 9.9.9 已安装到所选位置", "完成并启动"):
                wait_for(f"{words!r} said to its end",
                         lambda: (record.first_saying(retried, words) or {}).get("end"), installer)
            if record.first_saying(retried, DOWNLOADING_DETAIL):
                fail("the detail of a status on the way was said")
            print(f"the result started {result['start'] - ended:.2f} s after the installation's end")

            installer.send_signal(signal.SIGTERM)
            if installer.wait(session.TIMEOUT) != 0:
                fail(f"the installer ended with status {installer.returncode}")
            if orca.poll() is not None:
                fail(f"Orca ended (status {orca.returncode}) during the test")
            print("a screen reader user hears the focus, the field and each attempt's result")
        finally:
            if record is not None:
                print("what was said, in seconds from the launch (start, end):")
                print(transcript(record, launched))
            session.end_all()


def check_field_spoken_whole(record, since, value):
    """Every utterance since `since` that says the value's beginning says all of it."""
    for utterance in record.since(since):
        if holds(utterance["text"], value[:-1]) and not holds(utterance["text"], value):
            fail(f"the field's value is spoken cut short: {utterance['text']!r}")


if __name__ == "__main__":
    main()
