#!/usr/bin/python3
"""Stands in for a voice: speech-dispatcher's generic output module runs it for each utterance,
with the utterance on standard input.

It appends the utterance to the record named by SPEECH_RECORD as a line of JSON with the time it
started, then takes as long as a voice would to say it, and appends the time it ended. When
speech-dispatcher stops the utterance it kills this process: no end is written, and the record
shows the utterance as cut off.
"""
import json
import os
import sys
import time

# A brisk voice: a Chinese character is a syllable; letters, digits and marks go faster.
SECONDS_PER_SYLLABLE = 0.15
SECONDS_PER_LETTER = 0.05
SHORTEST = 0.3


def speaking_time(text):
    return max(SHORTEST, sum(SECONDS_PER_SYLLABLE if ord(character) >= 0x2E80 else SECONDS_PER_LETTER
                             for character in text))


def append(entry):
    with open(os.environ["SPEECH_RECORD"], "a", encoding="utf-8") as record:
        record.write(json.dumps(entry, ensure_ascii=False) + "\n")


def main():
    text = sys.stdin.read().strip()
    if not text:
        return
    started = time.time()
    append({"start": started, "text": text})
    # The module kills the shell that started this script; an orphan stops saying its text too.
    parent = os.getppid()
    ends = started + speaking_time(text)
    while time.time() < ends:
        if os.getppid() != parent:
            return
        time.sleep(0.02)
    append({"end": time.time(), "started": started, "text": text})


if __name__ == "__main__":
    main()
