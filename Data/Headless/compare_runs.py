#!/usr/bin/env python3
"""Compares two headless runs: their presented pictures and their logs.

Usage: compare_runs.py FRAMES_A LOGS_A FRAMES_B LOGS_B

FRAMES_* are the AUREVANT_PRESENT_PNG folders of the runs, LOGS_* their Logs folders. The runs
agree when they presented the same distinct pictures in the same order (a picture shown for
several frames counts once: how long each stays on screen follows the machine's speed), their
logs hold the same lines once times are taken out (clock times, dates, durations, the save
name's time stamp), what names one process (an address, the session id) and what measures the
machine (memory figures), and the saves beside the logs have the same names and sizes and the
same bytes but for their time stamps (8 bytes that read as seconds since 1970 in both). Prints
what differs, the first few lines of each, and exits 1 then.
"""
import difflib
import hashlib
import os
import re
import sys
from collections import Counter

# Times a log may hold that differ from run to run on any machine.
TIME_PATTERNS = [
    re.compile(r"\d{4}_\d{2}_\d{2}__\d{2}_\d{2}_\d{2}"),  # a save name's time stamp
    re.compile(r"\b[A-Z][a-z]{2} \d{2}, \d{4}\b"),  # "Jan 02, 2027"
    re.compile(r"\b\d{4}-\d{2}-\d{2}[T ]?"),
    re.compile(r"\b\d{1,2}:\d{2}:\d{2}([.,]\d+)?\b"),  # clock times
    re.compile(r"-?\d+(\.\d+)?(e[-+]?\d+)?\s*(ms|us|µs|ns|s|sec|secs|seconds|milliseconds)\b"),
    re.compile(r"^\[\d+\.\d+\]"),  # seconds since the machine started
    re.compile(r"^\[\d{10,}\]"),  # milliseconds since the epoch
    re.compile(r"\b\d{1,2}/\d{1,2}/\d{4}\b"),
]
# What names this process and no other: an address, the session's random id.
IDENTITY_PATTERNS = [
    re.compile(r"(?<=library: )\d+"),
    re.compile(r"(?<=Session = )\d+"),
    re.compile(r"(?<=\(ID:)0x[0-9a-fA-F]+"),  # a thread
]
# What measures the machine rather than the run: memory figures, among them the Lua contexts'
# bytes by step ("Name, Creation, Register Libs, ..., Total" rows of "Lua.log"), which follow
# when the garbage collector's job got the lock.
MEASURE_PATTERNS = [
    (re.compile(r"-?\d+(\.\d+)?\s*(bytes|B|KB|kB|KiB|MB|MiB|GB|GiB)\b"), "<measured>"),
    (re.compile(r"^([A-Za-z][\w ]*)(, -?\d+){6}$"), r"\1, <measured>"),
]
# Logs that are times and nothing else.
TIME_LOGS = {"HeadlessBenchmark.csv", "Profile.csv", "NoRenderFrame.log"}
SHOWN = 8


def distinct_pictures(folder):
    """[(name, digest)] of the presented frames in order, each run of equal frames once."""
    names = sorted(name for name in os.listdir(folder) if name.startswith("present-") and name.endswith(".png"))
    pictures = []
    for name in names:
        with open(os.path.join(folder, name), "rb") as frame:
            digest = hashlib.sha1(frame.read()).hexdigest()
        if not pictures or pictures[-1][1] != digest:
            pictures.append((name, digest))
    return pictures


def pixel_difference(a, b):
    """'N pixels in (box)' of two frames of one size, or '' without Pillow."""
    try:
        from PIL import Image, ImageChops
    except ImportError:
        return ""
    with Image.open(a) as one, Image.open(b) as other:
        difference = ImageChops.difference(one.convert("RGB"), other.convert("RGB"))
    box = difference.getbbox()
    count = sum(1 for pixel in difference.getdata() if pixel != (0, 0, 0))
    return f": {count} pixels in {box}"


def compare_pictures(a, b):
    """Faults: the stretches of distinct pictures that differ, the runs aligned where they agree."""
    first, second = distinct_pictures(a), distinct_pictures(b)
    matcher = difflib.SequenceMatcher(None, [d for _, d in first], [d for _, d in second], autojunk=False)
    stretches = [op for op in matcher.get_opcodes() if op[0] != "equal"]
    same = sum(i2 - i1 for tag, i1, i2, _, _ in matcher.get_opcodes() if tag == "equal")
    print(f"pictures: {len(first)} and {len(second)} distinct, {same} alike in order")
    faults = []
    def stretch(pictures, start, end):
        if end == start:
            return "none"
        if end == start + 1:
            return pictures[start][0]
        return f"{end - start} from {pictures[start][0]} to {pictures[end - 1][0]}"

    for tag, i1, i2, j1, j2 in stretches[:SHOWN]:
        fault = f"pictures {stretch(first, i1, i2)} of the first run, {stretch(second, j1, j2)} of the second"
        if i2 - i1 == 1 and j2 - j1 == 1:
            fault += pixel_difference(os.path.join(a, first[i1][0]), os.path.join(b, second[j1][0]))
        faults.append(fault)
    if len(stretches) > SHOWN:
        faults.append(f"pictures: {len(stretches) - SHOWN} more stretches differ")
    return faults


def without_times(line, home):
    line = line.replace(home, "<home>")
    for pattern in TIME_PATTERNS:
        line = pattern.sub("<time>", line)
    for pattern in IDENTITY_PATTERNS:
        line = pattern.sub("<id>", line)
    for pattern, replacement in MEASURE_PATTERNS:
        line = pattern.sub(replacement, line)
    return line


def log_lines(path, home):
    with open(path, encoding="utf-8", errors="replace") as log:
        return [without_times(line.rstrip("\r\n"), home) for line in log]


def log_names(folder):
    return {name for name in os.listdir(folder) if os.path.isfile(os.path.join(folder, name))}


def only_in(lines, others):
    """The lines of `lines` that `others` does not hold (as often), in order."""
    left = Counter(others)
    out = []
    for line in lines:
        if left[line]:
            left[line] -= 1
        else:
            out.append(line)
    return out


def compare_logs(a, b):
    """Faults, and notes of logs that hold the same lines in another order (lines written by
    several threads interleave as the threads ran)."""
    faults, notes = [], []
    first, second = log_names(a), log_names(b)
    for name in sorted(first ^ second):
        faults.append(f"{name}: only in the {'first' if name in first else 'second'} run")
    # Each run's own folder (its documents, in the paths the logs name) is one and the same.
    home_a, home_b = os.path.dirname(os.path.abspath(a)), os.path.dirname(os.path.abspath(b))
    for name in sorted(first & second):
        if name in TIME_LOGS:
            continue
        one, other = log_lines(os.path.join(a, name), home_a), log_lines(os.path.join(b, name), home_b)
        if one == other:
            continue
        if sorted(one) == sorted(other):
            notes.append(f"{name}: the same lines in another order")
            continue
        extra, missing = only_in(one, other), only_in(other, one)
        fault = f"{name}: {len(extra)} lines only in the first run, {len(missing)} only in the second"
        for line in extra[:SHOWN]:
            fault += f"\n    first:  {line}"
        for line in missing[:SHOWN]:
            fault += f"\n    second: {line}"
        faults.append(fault)
    print(f"logs: {len(first & second)} in both runs")
    return faults, notes


# A save's time stamp: seconds since 1970 from 2001 to 2128, 8 bytes little-endian.
TIME_STAMP_RANGE = (1_000_000_000, 5_000_000_000)


def saves(logs):
    """{path under the saves folder: bytes} of the saves beside a Logs folder."""
    root = os.path.join(os.path.dirname(os.path.abspath(logs)), "Saves")
    found = {}
    for folder, _, names in os.walk(root):
        for name in names:
            if name.endswith(".Vlq6Save"):
                path = os.path.join(folder, name)
                with open(path, "rb") as save:
                    found[os.path.relpath(path, root)] = save.read()
    return found


def time_stamp_at(data, start):
    value = int.from_bytes(data[start:start + 8], "little", signed=True)
    return TIME_STAMP_RANGE[0] <= value < TIME_STAMP_RANGE[1]


def untimed_differences(one, other):
    """Offsets where two saves of one size differ outside 8-byte windows that read as time
    stamps in both."""
    left = []
    at = 0
    while at < len(one):
        if one[at] == other[at]:
            at += 1
            continue
        # A time stamp's window holds this byte and every differing byte up to its end.
        window = next((start for start in range(max(0, at - 7), at + 1)
                       if start + 8 <= len(one) and time_stamp_at(one, start) and time_stamp_at(other, start)),
                      None)
        if window is None:
            left.append(at)
            at += 1
        else:
            at = window + 8
    return left


def compare_saves(logs_a, logs_b):
    first, second = saves(logs_a), saves(logs_b)
    faults = []
    for name in sorted(set(first) ^ set(second)):
        faults.append(f"save {name}: only in the {'first' if name in first else 'second'} run")
    for name in sorted(set(first) & set(second)):
        one, other = first[name], second[name]
        if len(one) != len(other):
            faults.append(f"save {name}: {len(one)} and {len(other)} bytes")
            continue
        left = untimed_differences(one, other)
        if left:
            shown = ", ".join(str(offset) for offset in left[:SHOWN])
            faults.append(f"save {name}: {len(left)} bytes differ outside time stamps, from offset {shown}")
    print(f"saves: {len(set(first) & set(second))} in both runs")
    return faults


def main(argv):
    if len(argv) != 5:
        print(__doc__.strip(), file=sys.stderr)
        return 3
    frames_a, logs_a, frames_b, logs_b = argv[1:]
    for folder in (frames_a, logs_a, frames_b, logs_b):
        if not os.path.isdir(folder):
            print(f"compare_runs: {folder} is no folder", file=sys.stderr)
            return 3
    log_faults, notes = compare_logs(logs_a, logs_b)
    faults = compare_pictures(frames_a, frames_b) + log_faults + compare_saves(logs_a, logs_b)
    for note in notes:
        print("note: " + note)
    for fault in faults:
        print("DIFFERS " + fault)
    print("Runs: the same" if not faults else f"Runs: {len(faults)} differences")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
