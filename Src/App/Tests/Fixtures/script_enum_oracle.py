#!/usr/bin/env python3
"""Independent check of the hashed enumeration entries scripts receive.

Usage: script_enum_oracle.py DUMP
DUMP holds "Table.Field value" lines read from a fresh script context. Every hashed entry
listed here must appear there with the value computed with zlib (the name hash is CRC-32
without the final inversion, as a signed 32-bit number). Exit 0 when all match.
"""
import sys
import zlib

INTERFACE_MODES = """DEBUG SELECTION MOVE_TO ROUTE_TO ATTACK RANGE_ATTACK DEPLOY REBASE CITY_RANGE_ATTACK
DISTRICT_RANGE_ATTACK AIR_ATTACK WMD_STRIKE ICBM_STRIKE COASTAL_RAID EMBARK DISEMBARK
CITY_PLOT_SELECTION BUILDING_PLACEMENT DISTRICT_PLACEMENT MAKE_TRADE_ROUTE FORM_CORPS FORM_ARMY
AIRLIFT TELEPORT_TO_CITY PLACE_MAP_PIN CITY_MANAGEMENT WB_SELECT_PLOT SPY_CHOOSE_MISSION
SPY_TRAVEL_TO_CITY NATURAL_WONDER VIEW_MODAL_LENS""".split()

# (table, prefix, names)
HASHED = [
    ("GameStateTypes", "", ["GAMESTATE_PREGAME", "GAMESTATE_LAUNCHED"]),
    ("InterfaceModeTypes", "INTERFACEMODE_", INTERFACE_MODES),
    ("PlotHighlightTypes", "PLOT_HIGHLIGHT_", ["PLACEMENT", "ATTACK", "MOVEMENT"]),
    ("CombatTypes", "COMBAT_", ["MELEE", "RANGED", "BOMBARD", "AIR", "ICBM", "RELIGIOUS"]),
    ("GameModeTypes", "", ["SINGLEPLAYER", "HOTSEAT", "INTERNET", "LAN"]),
    ("TurnTimerTypes", "", ["TURNTIMER_NONE", "TURNTIMER_DYNAMIC"]),
    ("TurnLimitTypes", "TURNLIMIT_", ["NONE", "GAMESPEED", "CUSTOM"]),
    ("CursorTypes", "CURSOR_", ["NORMAL", "WAIT", "RANGE_ATTACK"]),
    ("AurevantLevelTypes", "", ["AUREVANT_LEVEL_TRIBE", "AUREVANT_LEVEL_CITY_STATE", "AUREVANT_LEVEL_FULL_VLQ"]),
]

# Figures given as numbers, checked against the hash as well.
KNOWN = {
    "InterfaceModeTypes.DEBUG": 372882022,
    "GameModeTypes.LAN": 20463770,
    "CursorTypes.NORMAL": -2047893672,
    "CursorTypes.WAIT": 547071007,
    "CursorTypes.RANGE_ATTACK": -46722710,
    "AurevantLevelTypes.AUREVANT_LEVEL_TRIBE": -1326201180,
}


def name_hash(text):
    value = zlib.crc32(text.encode("ascii")) ^ 0xFFFFFFFF
    return value - (1 << 32) if value >= (1 << 31) else value


def main():
    dump = {}
    with open(sys.argv[1], encoding="ascii") as handle:
        for line in handle:
            key, _, value = line.strip().partition(" ")
            if key:
                dump[key] = int(float(value))
    failures = 0
    expected = {}
    for table, prefix, names in HASHED:
        for name in names:
            expected["%s.%s" % (table, name)] = name_hash(prefix + name)
    for key, value in KNOWN.items():
        if expected.get(key) != value:
            print("oracle disagrees with the given figure: %s" % key)
            failures += 1
    for key, value in expected.items():
        if dump.get(key) != value:
            print("%s: expected %d, context has %s" % (key, value, dump.get(key)))
            failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
