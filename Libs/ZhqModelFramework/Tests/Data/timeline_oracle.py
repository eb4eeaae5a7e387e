#!/usr/bin/env python3
"""Reads a written timeline set document on its own (xml.etree, standard library only) and
checks its element names and each trigger's payload view: usage timeline_oracle.py FILE. The
file holds the written top-level elements inside one wrapper element. Exits 1 with the
reasons on a mismatch."""
import sys
import xml.etree.ElementTree as ET

SET_CHILDREN = ["Triggers", "Timelines", "Name"]
TRIGGER_CHILDREN = ["StartTime", "Duration", "SpecialBoneIndex", "AttachmentPointNameHash", "Data"]
TIMELINE_CHILDREN = ["TimelineID", "TriggerStart", "TriggerCount", "Duration"]
VIEWS = {
    "Unknown": [],
    "AssetVFX": ["FXNameHash"],
    "Sound": ["FXNameHash"],
    "Transfer": ["RefTriggerIndex"],
    "Action": ["FXNameHash"],
    "ArtDefVFX": ["FXNameHash", "CollectionNameHash"],
    "Light": ["FXNameHash"],
    "Count": [],
    "UNKNOWN_ENUM_VALUE": [],
}

errors = []


def check(condition, message):
    if not condition:
        errors.append(message)


def main(path):
    root = ET.parse(path).getroot()
    sets = root.findall("TimelineSet")
    check(len(sets) == 1, f"{len(sets)} TimelineSet elements")
    for timeline_set in sets:
        check([c.tag for c in timeline_set] == SET_CHILDREN, f"set children {[c.tag for c in timeline_set]}")
        for index, trigger in enumerate(timeline_set.findall("Triggers/*")):
            where = f"trigger {index}"
            check(trigger.tag == "Element", f"{where}: tag {trigger.tag}")
            check([c.tag for c in trigger] == TRIGGER_CHILDREN, f"{where}: children {[c.tag for c in trigger]}")
            data = trigger.find("Data")
            if data is None:
                continue
            kind = data.get("Type")
            check(kind in VIEWS, f"{where}: kind {kind!r}")
            check(data.find("DataValues") is None, f"{where}: raw payload written")
            fields = [c.tag for c in data]
            check(fields == VIEWS.get(kind, fields), f"{where}: view {fields} for {kind}")
            for field in data:
                check(field.text is not None and field.text.lstrip("-").isdigit(), f"{where}: {field.tag} {field.text!r}")
        for index, timeline in enumerate(timeline_set.findall("Timelines/*")):
            where = f"timeline {index}"
            check(timeline.tag == "Element", f"{where}: tag {timeline.tag}")
            check([c.tag for c in timeline] == TIMELINE_CHILDREN, f"{where}: children {[c.tag for c in timeline]}")


if __name__ == "__main__":
    main(sys.argv[1])
    if errors:
        print("\n".join(errors))
        sys.exit(1)
