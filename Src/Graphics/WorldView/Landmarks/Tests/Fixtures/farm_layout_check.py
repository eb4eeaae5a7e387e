#!/usr/bin/env python3
"""Checks farm_layout_svg's output folder: the fields, their models and the farmstead against the
golden table; one farmstead and no filler among the farmstead's models; the SVG well formed and
drawing as many fields, farmstead models, decorations and hidden instances as the JSON counts."""
import json
import os
import sys
import xml.etree.ElementTree as ET


def main():
    folder, golden_file = sys.argv[1], sys.argv[2]
    problems = []
    with open(os.path.join(folder, "farm_layout.json")) as f:
        farm = json.load(f)
    with open(golden_file) as f:
        golden = json.load(f)
    if farm["plot"] != golden["plot"] or farm["fitted"] != golden["fitted"]:
        problems.append("plot or fitted count: %r %r, golden %r %r" % (farm["plot"], farm["fitted"], golden["plot"], golden["fitted"]))
    got = [{"cell": m["cell"], "model": m["model"], "farmstead": m["farmstead"]} for m in farm["plotModels"]]
    if got != golden["plotModels"]:
        problems.append("plot models differ from the golden table:\n  %r\n  %r" % (got, golden["plotModels"]))
    steads = [m for m in farm["plotModels"] if m["farmstead"]]
    if len(steads) != 1:
        problems.append("%d farmsteads" % len(steads))
    for m in steads:
        shape = m["model"].split("_")[-1]
        if shape.startswith("F") or not m["model"].startswith("Barn_"):
            problems.append("farmstead model %s" % m["model"])
        if m["hidden"]:
            problems.append("a hidden farmstead")
    root = ET.parse(os.path.join(folder, "farm_layout.svg")).getroot()
    classes = [e.get("class", "") for e in root]
    def count(name):
        return sum(1 for c in classes if name in c.split())
    drawn = {"fields": count("field"), "farmsteadModels": count("farmstead"), "decorations": count("decoration"),
             "hidden": count("hidden"), "instances": count("field") + count("farmstead") + count("decoration")}
    for key, value in drawn.items():
        if farm[key] != value:
            problems.append("%s: JSON %d, SVG %d" % (key, farm[key], value))
    if farm["hidden"] == 0:
        problems.append("the road hides nothing")
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
