#!/usr/bin/env python3
"""Checks a freshly declared "UserOptions.txt" against this script's own copy of its entries.

Usage: user_options_oracle.py FILE
Exits 0 when the file holds version 1 and exactly these entries, in this order, with these
sections, defaults and descriptions; prints the first difference and exits 1 otherwise.
"""
import sys

# section, key, default, description (keys with a trailing blank are written without it)
ENTRIES = [
    ("Gameplay", "AutoSaveKeepCount", "10", "Number of autosaves to keep"),
    ("Gameplay", "AutoSaveFrequency", "1", "Number of turns between autosaves"),
    ("Gameplay", "AutoEndTurn", "0",
     "Whether or not to automatically end a turn when no more actions are available. (0 = off)"),
    ("Gameplay", "GameHistoryLogLevel", "0", "Game history logging level, 0 = off"),
    ("Gameplay", "GameHistorySequentialLogLevel", "0", "Sequential Game history logging level, 0 = off"),
    ("Gameplay", "QuickMovement", "0", "Skips movement animations, 0 = off"),
    ("Gameplay", "QuickCombat", "0", "Skips combat animations, 0 = off"),
    ("Gameplay", "EdgePan", "0", "Enables always-on screen edge scrolling, 0 = off"),
    ("Gameplay", "AI_MasterLogging", "1", "Log all AI systems, 0 = off"),
    ("Gameplay", "AICityBuildPlotLog", "0", "AI city build plot analysis logging level, 0 = off"),
    ("Gameplay", "AISettlementEvaluationLog", "0", "AI settlement analysis logging level (very large), 0 = off"),
    ("Gameplay", "AiDiplomaticActionLog", "0", "AI diplomatic action logging level, 0 = off"),
    ("Gameplay", "GameEffectsLogLevel", "0",
     "Game Effects logging level, 0 = off, 1 = Minimal, 2 = Normal, Detailed = 3, Diagnostic = 4"),
    ("Gameplay", "DisableOneMoreTurn", "0", "Removes the 'One More Turn' option after achieving a victory."),
    ("Gameplay", "PlotToolTipFollowsMouse", "1", "if the plot tooltip follows the mouse cursor (0 = off)"),
    ("Gameplay", "LookAtPlayerTurnCombat", "2",
     "Look at the local player's combat on their turn. (0 = off, 1 = move camera, 2 = move and zoom camera"),
    ("Gameplay", "LookAtPlayerOffTurnCombat", "1",
     "Look at the local player's combat when not their turn. (0 = off, 1 = move camera, 2 = move and zoom camera"),
    ("Gameplay", "LookAtPlayerTurnCombatZoomLevel", "0.230000",
     "The zoom level to use for player turn combat, 0.0 to 1.0"),
    ("Gameplay", "LookAtPlayerOffTurnCombatZoomLevel", "0.500000",
     "The zoom level to use for player turn combat, 0.0 to 1.0"),
    ("Gameplay", "AutoUnitCycle", "1", "Does the selection auto cycle to the next available unit? (0 = no, 1 = yes)"),
    ("Gameplay", "UnitCycleProximityType", "0",
     "How the unit cycle determines the next closest unit to cycle to. 0 = Last closest, 1 = Closest of last two."),
    ("Tutorial", "TutorialLevel", "1",
     "Experience level of player for tutorial prompts (1 for full, 0 for some or -1 for none)."),
    ("Tutorial", "HasChosenTutorialLevel", "0", "Set to 1 if the user has chosen a tutorial level"),
    ("Multiplayer", "LANPlayerName", "", "Player name used during local network games."),
    ("Logging", "NetMessageLogs", "1", "Enable network message logging"),
    ("Gameplay", "Difficulty", "0", ""),
    ("Gameplay", "Era", "0", ""),
    ("Gameplay", "Attack", "1", ""),
    ("Gameplay", "MiniMapZoom", "0", ""),
    ("Gameplay", "GridOn", "1", ""),
    ("Gameplay", "MovementPathOn", "1", "Set to 1 to see the path a unit will traverse."),
    ("Gameplay", "AllPathsOn", "0", ""),
    ("Gameplay", "ClipCursor", "1", ""),
    ("Gameplay", "AutoDeselect", "0", ""),
    ("Gameplay", "PlayVignettes", "1", ""),
    ("Gameplay", "StartInStrategicView", "0", "Set to 1 to start games in strategic view."),
    ("Gameplay", "CameraLookAtTimeScale", "1.000000",
     "Modifies how fast the camera moves to the target location during 'look-at' events."),
    ("Interface", "ClockFormat", "0", "In-Game Clock format (0 for 12-hour, 1 for 24-hour)"),
    ("Interface", "PlotTooltipDelay", "1.100000", "The amount of time, in seconds, before displaying the plot tooltip."),
]


def parse(text):
    """(version, [(section, key, value, description)]) from the options file text."""
    version = None
    section = None
    description = None
    entries = []
    for raw in text.split("\n"):
        line = raw.rstrip("\r")
        if not line.strip():
            continue
        if line.startswith(";"):
            description = line[1:]
        elif line.startswith("[") and line.endswith("]"):
            section = line[1:-1]
        elif version is None and line.startswith("Version "):
            version = line[len("Version "):].strip()
        else:
            key, _, value = line.partition(" ")
            entries.append((section, key, value.strip(), description if description is not None else ""))
            description = None
    return version, entries


def main():
    with open(sys.argv[1], "rb") as f:
        version, entries = parse(f.read().decode("latin-1"))
    if version != "1":
        print("version %r, expected 1" % version)
        return 1
    if len(entries) != len(ENTRIES):
        print("%d entries, expected %d" % (len(entries), len(ENTRIES)))
    for i, (found, expected) in enumerate(zip(entries, ENTRIES)):
        if found != expected:
            print("entry %d: %r, expected %r" % (i, found, expected))
            return 1
    return 0 if len(entries) == len(ENTRIES) else 1


if __name__ == "__main__":
    sys.exit(main())
