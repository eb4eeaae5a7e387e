#!/usr/bin/env python3
# Oracle of the game-core event argument pushers. Arguments: the pusher table
# (GameCoreEventArgs.def), the event table (GameCoreEvents.def) and an output folder.
#
# Checks every pusher row against the argument kinds handlers receive (the table below) and
# against the event's payload field text: each argument must sit on a listed field of its
# width, or be one of the known arguments on bytes the field text leaves unlisted. Then, for
# every event of a row (the map kinds are left to the C++ test), writes a payload with
# distinct values packed by `struct` from the field text into <folder>/<event>.bin and prints
# "<event> <arguments>" with the values a handler must receive.
import os
import re
import struct
import sys

KINDS = [
    ("iiiiiu", "BuildingAddedToMap BuildingChanged WonderCompleted"),
    ("sisiii", "CityCommandStarted GreatWorkMoved"),
    ("siiiii", "UnitAirlifted CityMadePurchase DistrictRemovedFromMap"),
    ("siiii", "CityProductionChanged CityProductionUpdated DistrictDamageChanged"),
    ("siiibi", "UnitMoved CityProductionCompleted"),
    ("siiiiib", "CityProjectCompleted"),
    ("sii", "UnitActivityChanged UnitVisibilityChanged UnitPromoted UnitUpgraded UnitAbilityGained "
     "UnitPromotionAvailable CityVisibilityChanged CityPopulationChanged CityReligionChanged "
     "DistrictVisibilityChanged UnitMovementPointsChanged UnitMovementPointsRestored"),
    ("sib", "UnitEmbarkedStateChanged CitySiegeStatusChanged"),
    ("m", "Combat"),
    ("iim", "DiplomacyRefusePeace DiplomacyDeclareWar DiplomacyMakePeace DiplomacyStatement"),
    ("siiiiiiiiiu", "DistrictAddedToMap DistrictBuildProgressChanged"),
    ("isi", "DistrictCombatChanged"),
    ("siiiiiiu", "DistrictPillaged"),
    ("iiu", "WMDFalloutChanged"),
    ("siii", "UnitTeleported UnitMoveComplete UnitAddedToMap UnitDamageChanged UnitCaptured "
     "UnitChargesChanged UnitOperationAdded UnitOperationStarted UnitOperationSegmentComplete "
     "UnitOperationDeactivated UnitOperationsCleared UnitCommandStarted UnitGreatPersonCreated "
     "UnitGreatPersonActivated CityAddedToMap CityInitialized CityWorkerChanged GoodyHutReward"),
    ("iiiiii", "GreatWorkCreated"),
    ("iisiiiii", "ImprovementActivated"),
    ("iiii", "ImprovementVisibilityChanged ResourceVisibilityChanged TechBoostTriggered "
     "CivicBoostTriggered WMDDetonated"),
    ("iiiiiuu", "ImprovementAddedToMap ImprovementChanged ImprovementOwnershipChanged"),
    ("iii", "NationalParkAdded TreasuryChanged FaithChanged PlayerDefeat PlayerVictory"),
    ("si", "UnitMovementPointsCleared UnitRemovedFromMap UnitArtifactChanged UnitFormCorps "
     "UnitFormArmy UnitFortificationChanged UnitGreatPersonChanged SpyAdded SpyUpdated "
     "SpyMissionUpdated CityNameChanged CityRemovedFromMap CityReligionFollowersChanged "
     "CityTileOwnershipChanged CapitalCityChanged CityLiberated CityUnitsChanged "
     "CityOccupationChanged DistrictUnitsChanged CityFocusChanged NotificationRefreshRequested "
     "NotificationAdded NotificationDismissed"),
    ("ississi", "ObjectPairing"),
    ("iu", "PlayerBordersChanged"),
    ("ib", "PlayerTurnActivated"),
    ("ii", "PlotMarkerChanged InterfaceModeChanged EndTurnBlockingChanged SpyRemoved "
     "SpyMissionCompleted CityDefenseStatusChanged FeatureAddedToMap FeatureChanged "
     "FeatureRemovedFromMap DiplomacyMeet DiplomacyMeetMajorMinor DiplomacyMeetMajors "
     "DiplomacyDealEnacted DiplomacyDealExpired ResourceRemovedFromMap PlayerResourceChanged "
     "RouteAddedToMap RouteChanged RouteRemovedFromMap BuildingRemovedFromMap ResearchChanged "
     "CivicChanged PantheonFounded ReligionFounded BeliefAdded WMDCountChanged GovernmentChanged "
     "AnarchyBegins AnarchyEnds GovernmentPolicyChanged GovernmentPolicyObsoleted InfluenceGiven "
     "QuestChanged PlayerEraChanged CultureChanged PlayerOperationComplete PlotYieldChanged "
     "PlayerRestored"),
    ("i", "MainMenuStateDone LoadGameViewStateDone GameViewStateDone WorldRenderViewChanged "
     "PreTurnBegin MultiplayerJoinRoomFailed MultiplayerPlayerConnected "
     "MultiplayerPrePlayerDisconnected MultiplayerPostPlayerDisconnected "
     "MapMinMajorPlayersChanged MultiplayerGameAbandoned MapMaxMajorPlayersChanged "
     "MultiplayerGameLastPlayer MultiplayerSnapshotProcessed MultiplayerHostMigrated DemoExit "
     "PlayerInfoChanged AchievementUnlocked InputActionTriggered InputGestureRecorded TurnBegin "
     "TurnEnd PhaseBegin PhaseEnd RemotePlayerTurnBegin RemotePlayerTurnEnd "
     "DiplomacySessionClosed OnAiAdvisorUpdated ResearchYieldChanged ResearchQueueChanged "
     "CultureYieldChanged CivicQueueChanged InfluenceChanged LevyCounterChanged "
     "TradeRouteCapacityChanged TradeRouteRangeChanged GreatPeoplePointsChanged PlayerDestroyed "
     "LocalPlayerChanged PlayerTurnDeactivated"),
    ("iib", "ResearchCompleted CivicCompleted"),
    ("tfi", "StatusMessage"),
    ("isisi", "TradeRouteActivityChanged"),
    ("siiiib", "UnitActivate"),
    ("sisi", "UnitKilledInCombat UnitEnterFormation UnitExitFormation UnitFormationChanged"),
    ("ifiit", "WorldTextMessage"),
    # Events raised by the game core whose handlers get no list of their own above.
    ("", "EndTurnDirty LocalPlayerTurnBegin LocalPlayerTurnEnd CivicsUnlocked "
     "GreatPeopleTimelineChanged MapYieldsChanged"),
    ("iii", "DiplomacyIncomingDeal ResourceAddedToMap ResourceChanged ImprovementRemovedFromMap "
     "TerrainTypeChanged WMDFalloutVisibilityChanged TradeRouteAddedToMap "
     "TradeRouteRemovedFromMap PlotVisibilityChanged"),
    ("iiib", "NaturalWonderRevealed DiplomacyRelationshipChanged"),
]

# Where the arguments are read. By default each argument takes the next field part of its
# kind in offset order (a ref gives its int16 key, then its int32 id; a pair or a 64-bit field
# two int32; a byte field a byte or a boolean). These events are read otherwise.
PLACED = {
    "BuildingAddedToMap": "i8 i12 i20 i28 i36 u32",
    "BuildingChanged": "i8 i12 i20 i28 i36 u32",
    "WonderCompleted": "i8 i12 i20 i28 i36 u32",
    "GreatWorkMoved": "s16 i20 s24 i28 i32 i8",
    "CityProductionUpdated": "s16 i20 i24 i28 i8",
    "UnitEmbarkedStateChanged": "s8 i12 b16",
    "CitySiegeStatusChanged": "s8 i12 b16",
    "DistrictPillaged": "s8 i12 i16 i20 i24 i28 i36 u40",
    "WMDFalloutChanged": "i4 i8 u12",
    "ImprovementAddedToMap": "i8 i12 i20 i24 i28 u32 u33",
    "ImprovementChanged": "i8 i12 i20 i24 i28 u32 u33",
    "ImprovementOwnershipChanged": "i8 i12 i20 i24 i28 u32 u33",
    "TreasuryChanged": "i4 i8 i12",
    "FaithChanged": "i4 i8 i12",
    "PlayerDefeat": "i4 i8 i0",
    "PlayerVictory": "i4 i8 i0",
    "PlotVisibilityChanged": "i8 i12 i16",
    "NaturalWonderRevealed": "i4 i8 i12 b16",
    "ObjectPairing": "i8 s16 s18 i20 s24 s26 i28",
    "PlayerBordersChanged": "i4 u8",
    "PlayerTurnActivated": "i4 b8",
}

# Events whose field text lists too little to place their arguments: each argument kind sits on
# the payload record's member of that name, at the offset its EVENTS_PAYLOAD_AT row states
# (GameCorePayloads.h, beside the event table). {event: (record, {kind: member})}
NAMED = {
    "StatusMessage": ("StatusMessagePayload", {"t": "m_aText", "f": "m_fValue", "i": "m_uKind"}),
}

# Arguments on bytes the field text does not list: the poster writes them without a default.
# The oracle writes distinct values there too. {event: offsets}
# StatusMessage's field text lists only its kind word (1028); its text and float are placed by
# NAMED.
UNLISTED = {
    "BuildingChanged": [36, 32],
    "WonderCompleted": [36, 32],
    "CitySiegeStatusChanged": [16],
    "UnitEmbarkedStateChanged": [16],
    "DistrictPillaged": [24, 28, 40],
    "FaithChanged": [4, 8, 12],
    "TreasuryChanged": [4, 8, 12],
    "ImprovementAddedToMap": [24, 28, 32, 33],
    "ImprovementChanged": [24, 28, 32, 33],
    "ImprovementOwnershipChanged": [24, 28, 32, 33],
    "PlayerBordersChanged": [8],
    "PlayerTurnActivated": [8],
    "PlayerDefeat": [0],
    "PlayerVictory": [0],
    "PlotVisibilityChanged": [16],
    "NaturalWonderRevealed": [16],
    "StatusMessage": [4, 1032],
    "WMDFalloutChanged": [12],
}

LAYOUT = re.compile(r'^EVENT_ARG_LAYOUT\((\w+), "([^"]*)"\)')
PUSHER = re.compile(r'^EVENT_ARG_PUSHER_EVENT\((\w+), (\w+)\)')
EVENT = re.compile(r'^GAMECORE_EVENT\(\s*\d+,\s*(\w+),\s*(\d+),[^"]*"([^"]*)"\)')


def fail(text):
    print("FAIL " + text)
    sys.exit(1)


def record_offsets(events_def, record):
    """{member: offset} of one payload record, from its EVENTS_PAYLOAD_AT rows."""
    header = os.path.join(os.path.dirname(os.path.abspath(events_def)), "GameCorePayloads.h")
    row = re.compile(r'^EVENTS_PAYLOAD_AT\(%s, (\w+), (\d+)\)' % record)
    offsets = {}
    for line in open(header):
        m = row.match(line)
        if m:
            offsets[m.group(1)] = int(m.group(2))
    return offsets


def read_tables(args_def, events_def):
    layouts, pushers, events = {}, {}, {}
    for line in open(args_def):
        m = LAYOUT.match(line)
        if m:
            layouts[m.group(1)] = [(w[0], int(w[1:])) for w in m.group(2).split()]
        m = PUSHER.match(line)
        if m:
            if m.group(1) in pushers:
                fail("two rows for " + m.group(1))
            pushers[m.group(1)] = m.group(2)
    for line in open(events_def):
        m = EVENT.match(line)
        if m:
            events[m.group(1)] = (int(m.group(2)) - 80, m.group(3).split())
    return layouts, pushers, events


class Payload:
    """A payload written from field text with distinct values; slots maps an offset to what
    sits there: (kind letters it may be read as, value)."""

    def __init__(self, size, fields):
        self.data = bytearray(size)
        self.slots = {}
        n = 0
        for field in fields:
            at, width = field.split("/")
            at = int(at)
            width = width.split("=")[0]
            n += 1
            sign = -1 if n % 2 else 1
            if width.startswith("ref"):
                self.put(at, "<h", sign * (300 + n), "s")
                self.put(at + 2, "<h", 100 + n, "s")
                self.put(at + 4, "<i", sign * (70000 * n + 11), "i")
            elif width == "pair":
                self.put(at, "<i", sign * (1000 * n + 1), "i")
                self.put(at + 4, "<i", -sign * (1000 * n + 2), "i")
            elif width == "pair[32]":
                for k in range(64):
                    self.put(at + 4 * k, "<i", 5000 * n + k, "i")
            elif width in ("32", "hash"):
                self.put(at, "<i", sign * (123457 * n), "i")
            elif width == "64":
                self.put(at, "<i", 90000 * n + 1, "i")
                self.put(at + 4, "<i", -(90000 * n + 2), "i")
            elif width == "16":
                self.put(at, "<h", sign * (500 + n), "s")
            elif width == "8":
                self.put(at, "<B", 40 + n, "ub")
            elif width == "f32":
                self.put(at, "<f", n + 0.1, "f")
            elif width.startswith("text"):
                length = int(width[5:-1])
                text = ("text%d" % n).encode()
                self.data[at:at + length] = text + bytes(length - len(text))
                self.slots[at] = ("t", text.decode())
            else:
                fail("unknown field " + field)

    def put_unlisted(self, kind, at, n):
        if kind == "t":
            text = ("unlisted%d" % n).encode()
            self.data[at:at + len(text) + 1] = text + b"\0"
            return
        fmt, value = {"s": ("<h", -40 - n), "i": ("<i", -800001 * n), "u": ("<B", 200 + n),
                      "b": ("<B", 7), "f": ("<f", -n - 0.25)}[kind]
        struct.pack_into(fmt, self.data, at, value)

    def put(self, at, fmt, value, kinds):
        struct.pack_into(fmt, self.data, at, value)
        self.slots[at] = (kinds, struct.unpack_from(fmt, self.data, at)[0])


def placed(kinds, fields):
    """The default placement: each argument on the next field part of its kind."""
    parts = []
    for field in fields:
        at, width = field.split("/")
        at = int(at)
        width = width.split("=")[0]
        if width.startswith("ref"):
            parts += [("s", at), ("-", at + 2), ("i", at + 4)]
        elif width in ("pair", "64"):
            parts += [("i", at), ("i", at + 4)]
        elif width in ("32", "hash"):
            parts.append(("i", at))
        elif width == "16":
            parts.append(("s", at))
        elif width == "8":
            parts.append(("ub", at))
        elif width == "f32":
            parts.append(("f", at))
        elif width.startswith("text"):
            parts.append(("t", at))
    out = []
    j = 0
    for kind in kinds:
        while j < len(parts) and kind not in parts[j][0]:
            j += 1
        if j == len(parts):
            return None
        out.append((kind, parts[j][1]))
        j += 1
    return out


def expected_value(payload, kind, at):
    if kind == "t":
        return payload.data[at:payload.data.index(b"\0", at)].decode()
    fmt = {"s": "<h", "i": "<i", "u": "<B", "b": "<B", "f": "<f"}[kind]
    value = struct.unpack_from(fmt, payload.data, at)[0]
    if kind == "b":
        return "true" if value else "false"
    if kind == "f":
        return "%.9g" % value
    return str(value)


def main():
    layouts, pushers, events = read_tables(sys.argv[1], sys.argv[2])
    folder = sys.argv[3]
    wanted = {}
    for kinds, names in KINDS:
        for name in names.split():
            wanted[name] = kinds
    for name in wanted:
        if name in events and name not in pushers:
            fail("no pusher row for " + name)
    for name, (record, members) in NAMED.items():
        offsets = record_offsets(sys.argv[2], record)
        missing = [m for m in members.values() if m not in offsets]
        if missing:
            fail("%s: no offset stated for %s" % (record, " ".join(missing)))
        PLACED[name] = " ".join(k + str(offsets[members[k]]) for k in wanted[name])
    unlisted_seen = {}
    for name, layout in sorted(pushers.items()):
        if name not in events:
            fail(name + " is not a game-core event")
        args = layouts[layout]
        kinds = "".join("m" if k == "c" else k for k, _ in args)
        if kinds != wanted.get(name):
            fail("%s pushes %s, handlers receive %s" % (name, kinds, wanted.get(name)))
        size, fields = events[name]
        if any(k in "cm" for k, _ in args):
            continue
        if name in PLACED:
            own = [(w[0], int(w[1:])) for w in PLACED[name].split()]
        else:
            own = placed(kinds, fields)
        if own != args:
            fail("%s: the table reads %r, the field text gives %r" % (name, args, own))
        payload = Payload(size, fields)
        values = []
        for kind, at in own:
            slot = payload.slots.get(at)
            if slot is None:
                unlisted_seen.setdefault(name, []).append(at)
                payload.put_unlisted(kind, at, len(values) + 1)
            elif kind not in slot[0]:
                fail("%s: %s argument at %d is on a field of kind %s" % (name, kind, at, slot[0]))
            values.append(expected_value(payload, kind, at))
        open("%s/%s.bin" % (folder, name), "wb").write(bytes(payload.data))
        print(name + " " + " ".join(values))
    if unlisted_seen != UNLISTED:
        fail("arguments on unlisted bytes: %r" % unlisted_seen)


main()
