"""Checks the "GraphicsOptions.txt" a run wrote against the key table of the graphics options:

    check_graphics_options.py <GraphicsOptions.txt> <Src/Graphics/Common/GraphicsOptions.cpp>

The file must hold version 10 and exactly the table's keys, in its order, each under its own
section (a section line wherever the section changes) and after a comment line (the help text).
Exit code 0 when it does; the differences otherwise.
"""
import re
import sys

ROW = re.compile(r'"([A-Za-z0-9]+)", "([A-Za-z0-9_]+)",')


def table_keys(source):
    text = open(source, encoding="utf-8").read()
    start = text.index("kGraphicsOptionKeys[kGraphicsOptionKeyCount] = {")
    end = text.index("\n};", start)
    return ROW.findall(text[start:end])


def file_keys(path):
    section, keys, version, commented = None, [], None, False
    problems = []
    for raw in open(path, "rb").read().decode("latin-1").split("\r\n"):
        line = raw.strip()
        if not line:
            continue
        if line.startswith(";"):
            commented = True
            continue
        if line.startswith("[") and line.endswith("]"):
            section = line[1:-1]
            continue
        name, _, value = line.partition(" ")
        if name == "Version":
            version = value
            continue
        if not commented:
            problems.append("no help text before " + name)
        keys.append((section, name))
        commented = False
    if version != "10":
        problems.append("version %s, not 10" % version)
    return keys, problems


def main():
    expected = table_keys(sys.argv[2])
    found, problems = file_keys(sys.argv[1])
    if len(expected) != 37:
        problems.append("the table has %d keys, not 37" % len(expected))
    if found != expected:
        for i, (a, b) in enumerate(zip(found + [None] * len(expected), expected + [None] * len(found))):
            if a != b:
                problems.append("key %d: file %s, table %s" % (i, a, b))
                break
    for problem in problems:
        print(problem)
    if not problems:
        print("%d keys in table order" % len(found))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
