#!/usr/bin/env python3
"""An independent writer and reader of the key bindings file.

Usage:
  input_settings_oracle.py defaults          prints the file a first start writes
  input_settings_oracle.py edit FILE         rewrites FILE with the test's hand edits
  input_settings_oracle.py check-edit FILE   exits 0 when FILE is the restart's rewrite of the edits
"""
import json
import sys

# (identifier, default key name) in registration order.
ACTIONS = [
    ("ToggleTechTree", "T"), ("ToggleCivicsTree", "C"), ("ToggleGovernment", "F7"), ("ToggleReligion", "L"),
    ("ToggleGreatPeople", "O"), ("ToggleGreatWorks", "W"), ("ToggleRankings", "F1"), ("ToggleCityStates", "F2"),
    ("ToggleEspionage", "F3"), ("ToggleTradeRoutes", "F4"), ("OpenAurevantpedia", "F9"), ("FoundCity", "B"),
    ("MoveTo", "M"), ("Fortify", "F"), ("DeleteUnit", "DELETE"), ("Attack", "A"), ("RangedAttack", "R"),
    ("AutoExplore", "E"), ("SkipTurn", "SPACE"), ("Sleep", "Z"), ("EndTurn", "RETURN"), ("ToggleGrid", "G"),
    ("PauseMenu", "HOME"), ("QuickSave", "F5"), ("QuickLoad", "F6"), ("ToggleYield", "Y"), ("PrevUnit", "COMMA"),
    ("NextUnit", "PERIOD"), ("PrevCity", "LBRACKET"), ("NextCity", "RBRACKET"), ("OnlinePause", "P"),
    ("LensReligion", "1"), ("LensContinent", "2"), ("LensAppeal", "3"), ("LensSettler", "4"),
    ("LensGovernment", "5"), ("LensPolitical", "6"),
]


def gesture_text(key, control=False, shift=False, alt=False, mouse=None):
    text = ""
    for on, name in ((control, "CONTROL"), (shift, "SHIFT"), (alt, "ALT")):
        if on:
            text += "LOC_OPTIONS_KEY_" + name + "+"
    return text + ("MOUSE %d" % mouse if mouse is not None else "LOC_OPTIONS_KEY_" + key)


def slot(data):
    return {"type": "KBMouse", "data": data} if data is not None else {}


def defaults():
    return {identifier: [slot(gesture_text(key)), slot(None)] for identifier, key in ACTIONS}


def dump(doc):
    return json.dumps(doc, indent=4, ensure_ascii=False)


def main():
    mode = sys.argv[1]
    if mode == "defaults":
        sys.stdout.write(dump(defaults()))
        return 0
    path = sys.argv[2]
    if mode == "edit":
        with open(path, encoding="utf-8") as f:
            doc = json.load(f)
        doc["EndTurn"] = [slot(gesture_text("F5", control=True, shift=True))]
        doc["Sleep"] = []
        doc["NoSuchAction"] = [slot(gesture_text("Q"))]
        doc["Attack"] = [slot(gesture_text(None, alt=True, mouse=3)), {}]
        doc["Fortify"] = 7
        with open(path, "w", encoding="utf-8") as f:
            f.write(dump(doc))
        return 0
    if mode == "check-edit":
        with open(path, encoding="utf-8") as f:
            doc = json.load(f)
        expected = defaults()
        expected["EndTurn"] = [slot(gesture_text("F5", control=True, shift=True)), {}]
        expected["Sleep"] = [{}, {}]
        expected["Attack"] = [slot(gesture_text(None, alt=True, mouse=3)), {}]
        expected["Fortify"] = [{}, {}]
        problems = []
        if list(doc.keys()) != [identifier for identifier, _ in ACTIONS]:
            problems.append("actions: %r" % list(doc.keys()))
        for identifier, _ in ACTIONS:
            if doc.get(identifier) != expected[identifier]:
                problems.append("%s: %r, expected %r" % (identifier, doc.get(identifier), expected[identifier]))
        for problem in problems:
            print(problem)
        return 1 if problems else 0
    return 2


if __name__ == "__main__":
    sys.exit(main())
