#!/usr/bin/python3
"""Turns what bench/end-to-end.sh recorded into its report: each stage's time on both sides and
their ratio, the installer's peak resident memory against its idle size, and every tool's peak.

Usage: end-to-end-report.py RECORDS RUNS ARCHIVE_NAME
RECORDS: exit-recorder's lines ("exit PID PPID START END STATUS PEAK_KIB CPU COMMAND", "thread
TGID END CPU", "deleted TIME NAME", "lost COUNT"; times in microseconds). RUNS: one line per round and side,
"installer ROUND PID CLICK IDLE_RSS_KIB IDLE_HWM_KIB" or "bare ROUND PID..." (curl, sha256sum,
bsdtar, cp in that order).
"""
import statistics
import sys
from collections import namedtuple

Exit = namedtuple("Exit", "pid ppid start end status peak cpu command")
INSTALLER_TARGET_KIB = 16 * 1024
TOOL_TARGET_KIB = 64 * 1024


def fail(message):
    print(f"end-to-end report: {message}", file=sys.stderr)
    sys.exit(1)


def read_records(path):
    exits, threads, deletions = [], [], []
    with open(path) as records:
        for line in records:
            words = line.split(" ", 8)
            if words[0] == "exit":
                exits.append(Exit(*map(int, words[1:8]), words[8].rstrip("\n")))
            elif words[0] == "thread":
                threads.append(tuple(map(int, words[1:4])))
            elif words[0] == "deleted":
                deletions.append((int(words[1]), words[2].rstrip("\n")))
            elif words[0] == "lost":
                fail(f"the kernel dropped {words[1].strip()} exit reports; run again on a quieter machine")
    return sorted(with_threads(exits, threads), key=lambda record: record.start), deletions


def with_threads(exits, threads):
    """The exits with the processor time of each process's other threads added to its own. Those
    end before the main thread's report or, when the process exits as a whole, right after it."""
    by_process = {}
    for tgid, end, cpu in threads:
        by_process.setdefault(tgid, []).append((end, cpu))
    return [record._replace(cpu=record.cpu + sum(
        cpu for end, cpu in by_process.get(record.pid, []) if record.start <= end <= record.end + 1_000_000))
        for record in exits]


def ended_after(exits, pid, moment):
    """The report of process `pid` that ended after `moment` (process ids are not reused that fast)."""
    found = [record for record in exits if record.pid == pid and record.end > moment]
    if not found:
        fail(f"no exit report of process {pid}")
    return found[0]


def descendants(exits, root, since):
    """The processes that `root` started after `since`, and theirs, in order of start."""
    family, found = {root}, []
    for record in exits:
        if record.start >= since and record.ppid in family:
            family.add(record.pid)
            found.append(record)
    return found


def chain(record, by_pid, root):
    """The commands from the installer's child down to `record`, as "osascript>sh>bash>cp"."""
    names = [record.command]
    while record.ppid != root:
        record = by_pid[record.ppid]
        names.append(record.command)
    return ">".join(reversed(names))


def installer_round(exits, deletions, archive, pid, click):
    tree = descendants(exits, pid, click)
    children = [record for record in tree if record.ppid == pid]

    def child(command, which=0):
        matching = [record for record in children if record.command == command]
        if not matching:
            fail(f"the installer ran no {command} after the click")
        return matching[which]

    removed = [time for time, name in deletions if name == archive and time > click]
    if not removed:
        fail("the installer did not remove its archive: the installation did not complete")
    query, download = child("curl", 0), child("curl", -1)
    ditto, spctl, script = child("ditto"), child("spctl"), child("osascript")
    bounds = [click, query.end, download.end, ditto.start, ditto.end, spctl.end, script.end, removed[0]]
    stages = [(bounds[i + 1] - bounds[i]) / 1e6 for i in range(len(bounds) - 1)]
    by_pid = {record.pid: record for record in tree}
    tools, seen = {}, {}
    for record in tree:
        name = chain(record, by_pid, pid)
        seen[name] = seen.get(name, 0) + 1
        key = name if seen[name] == 1 else f"{name} #{seen[name]}"
        tools[key] = ((record.end - record.start) / 1e6, record.peak, record.cpu / 1e6)
    own = ended_after(exits, pid, click)
    cpu = (own.cpu + sum(record.cpu for record in tree)) / 1e6
    return stages, tools, own.peak, cpu


def bare_round(exits, pids, since):
    steps = [ended_after(exits, pid, since) for pid in pids]
    stages = [(step.end - step.start) / 1e6 for step in steps]
    cpu = sum(step.cpu for step in steps) / 1e6
    return stages, steps[-1].end - steps[0].start, {step.command: step.peak for step in steps}, cpu


def median(values):
    return statistics.median(values)


def ratio(a, b):
    return f"{a / b:6.2f}" if b else "     -"


def main(records_path, runs_path, archive):
    exits, deletions = read_records(records_path)
    installer, bare = {}, {}
    with open(runs_path) as runs:
        for line in runs:
            words = line.split()
            if words[0] == "installer":
                pid, click, idle_rss, idle_hwm = map(int, words[2:6])
                stages, tools, peak, cpu = installer_round(exits, deletions, archive, pid, click)
                installer[words[1]] = (stages, tools, peak, idle_rss, idle_hwm, cpu)
            else:
                bare[words[1]] = list(map(int, words[2:]))
    first_click = min(int(line.split()[3]) for line in open(runs_path) if line.startswith("installer"))
    bare = {r: bare_round(exits, pids, first_click) for r, pids in bare.items()}
    rounds = sorted(installer, key=int)

    print("\nper round: installer from Return to 安装完成, bare pipeline from curl's start to cp's end (s)")
    paired = []
    for r in rounds:
        total, bare_total = sum(installer[r][0]), bare[r][1] / 1e6
        paired.append(total / bare_total)
        print(f"  round {r}: installer {total:6.2f}  bare {bare_total:6.2f}  ratio {total / bare_total:5.2f}")

    names = ["release query (curl)", "download (curl)", "digest check", "unpack (ditto | bsdtar -xf)",
             "identity, codesign, spctl", "installation (osascript | cp -a)", "until 安装完成 shows"]
    bare_of = {1: 0, 2: 1, 3: 2, 5: 3}  # installer stage -> bare stage
    print(f"\nstage, median of {len(rounds)} rounds (s)        installer    bare   ratio")
    for i, name in enumerate(names):
        mine = median([installer[r][0][i] for r in rounds])
        theirs = median([bare[r][0][bare_of[i]] for r in rounds]) if i in bare_of else 0
        shown = f"{theirs:7.3f}" if i in bare_of else "      -"
        print(f"  {name:40s} {mine:8.3f} {shown} {ratio(mine, theirs)}")
    mine = median([sum(installer[r][0]) for r in rounds])
    theirs = median([bare[r][1] / 1e6 for r in rounds])
    print(f"  {'total':40s} {mine:8.3f} {theirs:7.3f} {ratio(mine, theirs)}"
          f"   (median of the rounds' ratios {median(paired):.2f}; target <= 1.0)")
    mine = median([installer[r][5] for r in rounds])
    theirs = median([bare[r][3] for r in rounds])
    print(f"  {'processor time (user + system)':40s} {mine:8.3f} {theirs:7.3f} {ratio(mine, theirs)}"
          "   (installer: its whole life and every process it started)")

    print("\nmemory (KiB, median over the rounds)")
    idle = median([installer[r][3] for r in rounds])
    idle_hwm = median([installer[r][4] for r in rounds])
    peak = median([installer[r][2] for r in rounds])
    growth = max(installer[r][2] - installer[r][3] for r in rounds)
    print(f"  installer: idle {idle:.0f} (VmRSS before Return; high-water mark then {idle_hwm:.0f}),"
          f" peak {peak:.0f}; peak - idle at most {growth} over the rounds"
          f" (target <= {INSTALLER_TARGET_KIB}) {'ok' if growth <= INSTALLER_TARGET_KIB else 'OVER'}")
    print(f"  {'process started by the installer':52s} {'seconds':>8s} {'cpu s':>8s} {'peak':>8s}")
    order = list(installer[rounds[0]][1])
    for key in [k for r in rounds for k in installer[r][1] if k not in order]:
        order.append(key)
    largest = 0
    for key in order:
        values = [installer[r][1][key] for r in rounds if key in installer[r][1]]
        largest = max([largest] + [value[1] for value in values])
        print(f"  {key:52s} {median([v[0] for v in values]):8.3f} {median([v[2] for v in values]):8.3f}"
              f" {median([v[1] for v in values]):8.0f}")
    print(f"  largest peak of a tool: {largest} (target <= {TOOL_TARGET_KIB})"
          f" {'ok' if largest <= TOOL_TARGET_KIB else 'OVER'}")
    print("  bare pipeline: " + ", ".join(
        f"{command} {median([bare[r][2][command] for r in rounds]):.0f}" for command in bare[rounds[0]][2]))


if __name__ == "__main__":
    if len(sys.argv) != 4:
        fail("usage: end-to-end-report.py RECORDS RUNS ARCHIVE_NAME")
    main(*sys.argv[1:])
