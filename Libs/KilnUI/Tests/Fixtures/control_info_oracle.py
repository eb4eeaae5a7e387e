#!/usr/bin/env python3
"""Checks a control-tree report against a dump of the same trees.

Usage: control_info_oracle.py REPORT DUMP
DUMP holds one line per control in pre-order: "depth<TAB>id<TAB>context". The script
recomputes the control count and the child-count, ID-length and per-context distributions
from the dump, parses the report's sections (any text before them is skipped) and prints
"ok" when they agree, or one line per difference; the exit status is 1 on a difference.
"""
import collections
import re
import sys


def distributions(dump_lines):
    depths, ids, contexts = [], [], []
    for line in dump_lines:
        depth, ident, context = line.split("\t")
        depths.append(int(depth))
        ids.append(ident)
        contexts.append(context)
    children = [0] * len(depths)
    parents = []  # indices of the open ancestors
    for index, depth in enumerate(depths):
        del parents[depth:]
        if parents:
            children[parents[-1]] += 1
        parents.append(index)
    return (
        len(depths),
        collections.Counter(children),
        collections.Counter(len(i.encode("utf-8")) for i in ids),
        collections.Counter(contexts),
    )


SECTION_RE = re.compile(
    r"\nNum Child Nodes: (\d+)\n"
    r"\nChild Node distribution\n(?P<children>(?: *\d+ nodes have +\d+ children\n)*)"
    r"\nControls ID distribution\n(?P<ids>(?: *\d+ nodes have control IDs with +\d+ characters\n)*)"
    r"\nContexts containing controls:\n(?P<contexts>(?: *\d+ controls in context \"[^\n]*\"\n)*)\Z"
)


def rows(text, pattern):
    return [re.fullmatch(pattern, line).groups() for line in text.splitlines()]


def main():
    report = open(sys.argv[1], encoding="utf-8").read()
    dump = [line for line in open(sys.argv[2], encoding="utf-8").read().split("\n") if line]
    total, by_children, by_id, by_context = distributions(dump)
    problems = []
    match = SECTION_RE.search(report)
    if not match:
        print("report: sections not found or malformed")
        return 1
    if int(match.group(1)) != total:
        problems.append("count %s, dump has %d" % (match.group(1), total))
    for name, text, pattern, expected in (
        ("children", match.group("children"), r" *(\d+) nodes have +(\d+) children", by_children),
        ("ids", match.group("ids"), r" *(\d+) nodes have control IDs with +(\d+) characters", by_id),
    ):
        parsed = [(int(key), int(count)) for count, key in rows(text, pattern)]
        keys = [key for key, _ in parsed]
        if keys != sorted(set(keys)):
            problems.append("%s: keys not rising: %s" % (name, keys))
        if dict(parsed) != dict(expected):
            problems.append("%s: report %s, dump %s" % (name, sorted(parsed), sorted(expected.items())))
    contexts = [(int(count), context) for count, context in rows(match.group("contexts"), r' *(\d+) controls in context "(.*)"')]
    ordered = sorted(contexts, key=lambda row: (row[0], row[1].encode("utf-8")))
    if contexts != ordered:
        problems.append("contexts: not by count, then name: %s" % contexts)
    if {context: count for count, context in contexts} != dict(by_context):
        problems.append("contexts: report %s, dump %s" % (contexts, sorted(by_context.items())))
    if sum(count for count, _ in contexts) != total:
        problems.append("contexts: counts do not add up to %d" % total)
    for problem in problems:
        print(problem)
    if not problems:
        print("ok")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
