#!/usr/bin/env python3
# Checks the world view's creation record of the game view's set-up scenario against the
# colour rows of its database, read here with sqlite3: players 0 and 1 of the sample are
# present, with PLAYERCOLOR_AMBER and PLAYERCOLOR_BIRCH, player 1 at the full level; every
# other player is white; the game's colour list is PLAIN, GREY, an entry without a name and
# MISSING. Usage: world_view_record.py DATABASE RECORD
import sqlite3
import struct
import sys
import zlib


def make_hash(text):
    return zlib.crc32(text.encode("utf-8")) ^ 0xFFFFFFFF


def name_hash(text):
    # FNV-1a with each byte sign-extended, as the program hashes art and type names.
    value = 0x811C9DC5
    for byte in text.encode("utf-8"):
        signed = byte - 256 if byte > 127 else byte
        value = ((value ^ (signed & 0xFFFFFFFF)) * 0x01000193) & 0xFFFFFFFF
    return value


def channel(value):
    if value is None or value != value or value <= 0:
        return 0
    return int(min(value, 1.0) * 255)


def as_float32(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def linear(packed):
    rgb = [as_float32((((packed >> (8 * c)) & 0xFF) / 255.0) ** 2.2) for c in range(3)]
    return rgb + [as_float32((packed >> 24) / 255.0)]


database = sqlite3.connect(sys.argv[1])
colors = {}
for kind, red, green, blue, alpha in database.execute(
        "SELECT Type, CAST(Red AS REAL), CAST(Green AS REAL), CAST(Blue AS REAL), "
        "CAST(Alpha AS REAL) FROM Colors"):
    if kind:
        colors[kind] = channel(alpha) << 24 | channel(blue) << 16 | channel(green) << 8 | channel(red)
player_colors = {}
for kind, primary, secondary in database.execute(
        "SELECT Type, PrimaryColor, SecondaryColor FROM PlayerColors"):
    if kind:
        player_colors[kind] = (colors.get(primary, 0xFFFFFFFF), colors.get(secondary, 0xFFFFFFFF))

white = [1.0, 1.0, 1.0, 1.0]
expected_players = {i: (white, white) for i in range(64)}
for player, kind in ((0, "PLAYERCOLOR_AMBER"), (1, "PLAYERCOLOR_BIRCH")):
    primary, secondary = player_colors[kind]
    expected_players[player] = (linear(primary), linear(secondary))
expected_colors = [linear(colors.get("COLOR_PLAIN", 0)), linear(colors.get("COLOR_GREY", 0)), white,
                   linear(colors.get("COLOR_MISSING", 0))]

failures = []


def close(got, want, what):
    if len(got) != len(want) or any(abs(g - w) > 1e-6 for g, w in zip(got, want)):
        failures.append("%s: %s, expected %s" % (what, got, want))


seen_players = set()
seen_colors = []
for line in open(sys.argv[2]):
    words = line.split()
    if not words:
        continue
    if words[0] == "lighting" and int(words[1], 16) != name_hash("DEFAULT_LIGHTING"):
        failures.append("lighting hash " + words[1])
    elif words[0] == "water" and int(words[1], 16) != name_hash("DEFAULT_WATER"):
        failures.append("water hash " + words[1])
    elif words[0] == "mask" and int(words[1], 16) != 1 << 1:
        failures.append("level mask " + words[1])
    elif words[0] == "count" and int(words[1]) != 64:
        failures.append("player count " + words[1])
    elif words[0] == "hash":
        if int(words[2], 16) != make_hash(words[1]):
            failures.append("hash of %s: %s" % (words[1], words[2]))
    elif words[0] == "player":
        player = int(words[1])
        values = [float(v) for v in words[2:]]
        seen_players.add(player)
        close(values[:4], expected_players[player][0], "player %d primary" % player)
        close(values[4:], expected_players[player][1], "player %d secondary" % player)
    elif words[0] == "color":
        seen_colors.append([float(v) for v in words[1:]])

if seen_players != set(range(64)):
    failures.append("players listed: %d" % len(seen_players))
if len(seen_colors) != len(expected_colors):
    failures.append("colour list of %d entries" % len(seen_colors))
for index, (got, want) in enumerate(zip(seen_colors, expected_colors)):
    close(got, want, "colour %d" % index)
for failure in failures:
    print(failure, file=sys.stderr)
sys.exit(1 if failures else 0)
