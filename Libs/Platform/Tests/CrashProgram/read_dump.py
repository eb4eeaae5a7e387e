#!/usr/bin/env python3
"""Reads a crash dump and prints a summary, one "key value" per line.

Exits with status 1 and a message on stderr when the file breaks the format."""
import re
import sys

HEX = r"0x[0-9A-Fa-f]+"


def fail(message):
    sys.stderr.write("bad dump: %s\n" % message)
    sys.exit(1)


def main(path):
    with open(path, "rb") as handle:
        lines = handle.read().decode("utf-8").split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    if not lines or lines[0] != "AurevantCrashDump 1":
        fail("first line")
    out = {"registers": 0, "maps": 0, "stackbytes": 0}
    frames, symbols = [], []
    declared_frames = None
    stack_length = None
    ended = False
    for line in lines[1:]:
        key, _, rest = line.partition(" ")
        if ended and key != "symbol":
            fail("record after end: %r" % line)
        if key == "kind":
            if rest not in ("normal", "full"):
                fail("kind")
            out["kind"] = rest
        elif key == "signal":
            m = re.fullmatch(r"(\d+) (SIG[A-Z]+|signal) code (-?\d+)", rest)
            if not m:
                fail("signal")
            out["signal"] = m.group(2)
        elif key == "exception":
            m = re.fullmatch(r"(%s) (\S+( \S+)*)" % HEX, rest)
            if not m:
                fail("exception")
            out["exception"] = m.group(2)
        elif key == "access":
            m = re.fullmatch(r"(reading|writing) (%s)" % HEX, rest)
            if not m:
                fail("access")
            out["access"] = "%s %s" % (m.group(1), m.group(2).lower())
        elif key in ("address", "thread"):
            out[key] = rest
        elif key == "register":
            if not re.fullmatch(r"[a-z0-9]+ %s" % HEX, rest):
                fail("register")
            out["registers"] += 1
        elif key == "frames":
            declared_frames = int(rest)
        elif key == "frame":
            m = re.fullmatch(r"(\d+) (%s)" % HEX, rest)
            if not m or int(m.group(1)) != len(frames):
                fail("frame %r" % rest)
            frames.append(int(m.group(2), 16))
        elif key == "map":
            if not re.fullmatch(r"[0-9a-f]+-[0-9a-f]+ [r-][w-][x-][ps] [0-9a-f]+ .*", rest):
                fail("map %r" % rest)
            out["maps"] += 1
        elif key == "stack":
            m = re.fullmatch(r"(%s) (\d+)" % HEX, rest)
            if not m:
                fail("stack")
            stack_length = int(m.group(2))
        elif key == "stackdata":
            if not re.fullmatch(r"([0-9a-f]{2})+", rest):
                fail("stackdata")
            out["stackbytes"] += len(rest) // 2
        elif key == "end":
            ended = True
        elif key == "symbol":
            m = re.fullmatch(r"(\d+) (%s) ([^\t]*)\t([^\t]*)\t(.*)" % HEX, rest)
            if not m:
                fail("symbol %r" % rest)
            symbols.append(m.group(3))
        else:
            fail("unknown record %r" % key)
    if not ended:
        fail("no end record")
    if declared_frames != len(frames):
        fail("frame count")
    if stack_length is not None and stack_length != out["stackbytes"]:
        fail("stack length")
    print("format AurevantCrashDump 1")
    for key in sorted(out):
        print("%s %s" % (key, out[key]))
    print("frames %d" % len(frames))
    for name in symbols:
        print("symbol %s" % name)


if __name__ == "__main__":
    main(sys.argv[1])
