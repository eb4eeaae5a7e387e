#!/usr/bin/env python3
"""Payloads of events raised outside the game core, written with struct, and the values
their Lua handlers must receive.

One line per case: "<event> <payload hex> <fixed-string offsets> <expected>". The payload
is the whole payload struct ("-" when it is empty); the test aims the character pointer of
each listed fixed string at its own characters ("-" for none). Expected values are joined
by ",": n<number %.17g>, s<hex bytes>, true, false, nil, {key=value;...} (keys sorted)."""
import struct


def ser(value):
    if value is None:
        return "nil"
    if value is True:
        return "true"
    if value is False:
        return "false"
    if isinstance(value, (int, float)):
        return "n" + ("%.17g" % value)
    if isinstance(value, bytes):
        return "s" + value.hex()
    if isinstance(value, str):
        return "s" + value.encode("utf-8").hex()
    if isinstance(value, dict):
        return "{" + ";".join(sorted(ser(k) + "=" + ser(v) for k, v in value.items())) + "}"
    raise TypeError(value)


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def fixed_string(buf, offset, text):
    """A fixed string at offset: pointer (aimed by the test), length, characters."""
    raw = text.encode("utf-8")
    struct.pack_into("<I", buf, offset + 8, len(raw))
    buf[offset + 16 : offset + 16 + len(raw)] = raw
    return offset


cases = []


def case(event, buf, expected, strings=()):
    cases.append((event, bytes(buf), list(strings), expected))


# SystemUpdateUI: int, text[256] at 4, two values, two texts of 257 bytes.
b = bytearray(784)
struct.pack_into("<i", b, 0, 7)
b[4:9] = b"alpha"
struct.pack_into("<ii", b, 260, -5, 9)
b[268:272] = b"beta"
b[525:530] = b"gamma"
case("SystemUpdateUI", b, [7, "alpha", -5, 9, "beta", "gamma"])

# UnitSelectionChanged: object ref {player int16, class, id}, two flags, x, y, value.
b = bytearray(36)
struct.pack_into("<hHiBB", b, 0, -2, 1, 77, 2, 0)
struct.pack_into("<iii", b, 24, 3, 4, -9)
case("UnitSelectionChanged", b, [-2, 77, 3, 4, -9, True, False])

b = bytearray(36)
struct.pack_into("<iiBB", b, 0, 11, 12, 1, 1)
struct.pack_into("<iii", b, 24, 5, 6, 7)
case("CitySelectionChanged", b, [11, 12, 5, 6, 7, True, True])

b = bytearray(8)
struct.pack_into("<Ii", b, 0, 0xFFFFFFFF, 4)
case("InterfaceModeChanged", b, [-1, 4])

b = bytearray(12)
struct.pack_into("<IIi", b, 0, 1, 2, -3)
case("UserOptionChanged", b, [1, 2, -3])
b = bytearray(4)
struct.pack_into("<i", b, 0, 5)
case("LoadComplete", b, [5, None, None])

b = bytearray(24)
struct.pack_into("<hHifffBB", b, 0, -1, 1, 8, 1.5, -2.25, 0.1, 0, 3)
case("UnitSimPositionChanged", b, [-1, 8, 1.5, -2.25, f32(0.1), False, True])

# LeaderAnimationChanged: a null first string gives nil, then the second.
b = bytearray(288)
fixed_string(b, 144, "pose")
case("LeaderAnimationChanged", b, [None, "pose"], [144])

b = bytearray(16)
struct.pack_into("<ffff", b, 0, 0.5, -1.0, 3.75, f32(1e-3))
case("DragCamera", b, [0.5, -1.0, 3.75, f32(1e-3)])

b = bytearray(16)
struct.pack_into("<QQ", b, 0, 0x100000005, 0xFFFFFFFE)
case("MultiplayerGameInvite", b, [-2, 5])

case("AppInitComplete", bytearray([2]), [True])
case("GamePauseStateChanged", bytearray([0]), [False])
case("MyZephActivate", bytearray([1]), [True])
case("OmbrelLiveActivate", bytearray([0]), [False])

# LensFocusHex: a uint32 of all ones.
b = bytearray(16)
struct.pack_into("<BxxxiiI", b, 0, 200, -1, 2, 0xFFFFFFFF)
case("LensFocusHex", b, [200, -1, 2, 4294967295])
case("LensLayerOn", bytearray([255]), [255])

b = bytearray(24)
struct.pack_into("<fffff", b, 0, 1.0, 2.0, 3.0, 4.0, 5.0)
case("Camera_Updated", b, [1.0, 2.0, 3.0])

# RequestSave: a path of 259 ASCII characters, then type and location (pushed second first).
path = "".join(chr(ord("a") + i % 26) for i in range(259))
b = bytearray(532)
b[0:518] = path.encode("utf-16-le")
struct.pack_into("<III", b, 520, 1, 2, 3)
case("RequestSave", b, [path, 2, 1])
b = bytearray(532)
name = "Saves/\u00fc\u20ac"
b[0 : 2 * len(name)] = name.encode("utf-16-le")
case("RequestSave", b, [name, 0, 0])
case("RequestLoad", bytearray(), [None, None, None])

b = bytearray(16)
struct.pack_into("<iiii", b, 0, 1, 2, 3, 4)
case("MultiplayerGameListUpdated", b, [1, 4, 2, 3])

# CombatVisBegin: components under keys 0 to 3.
b = bytearray(60)
combat = {}
for i in range(4):
    struct.pack_into("<hhi", b, 8 * i, i - 1, 10 + i, 100 + i)
    combat[i] = {"playerID": i - 1, "componentType": 10 + i, "componentID": 100 + i}
struct.pack_into("<iiiii", b, 32, 21, 22, 23, 24, 25)
b[52:57] = bytes([1, 0, 2, 0, 1])
combat.update(combatType=21, defenseType=22, wmdType=23, x=24, y=25, attackerAdvances=True,
              defenderRetaliates=False, defenderCaptured=True, locationPillaged=False, quickCombat=True)
case("CombatVisBegin", b, [combat])

b = bytearray(272)
fixed_string(b, 0, "hello")
case("FrontEndPopup", b, ["hello"], [0])
case("AutomationTestComplete", bytearray(272), [""], [0])
case("LeaderAnimationComplete", bytearray(144), [None])

b = bytearray(280)
struct.pack_into("<i", b, 0, 3)
fixed_string(b, 8, "warn")
case("UserSetupWarning", b, [3, "warn"], [8])

b = bytearray(8)
struct.pack_into("<Bxxxi", b, 0, 0b1011, -7)
case("AfterGameplayContentConfigure", b, [{"Success": True, "ResortedToBaseConfiguration": True,
                                          "DownloadingAdditionalContent": False,
                                          "ConfigurationChanged": True, "ErrorCode": -7}])
b = bytearray(8)
struct.pack_into("<Bxxxi", b, 0, 0b101, 3)
case("AfterGameplayContentChange", b, [{"Success": True, "ResortedToBaseContent": True,
                                       "ContentChanged": False, "ErrorCode": 3}])

b = bytearray(4)
struct.pack_into("<i", b, 0, -1)
case("MainMenuStateDone", b, [-1])
b = bytearray(4)
struct.pack_into("<I", b, 0, 0xFFFFFFFF)
case("MultiplayerGameAbandoned", b, [-1])

# SubscriptionDownloadStatus: a 3 GiB count arrives whole.
b = bytearray(24)
struct.pack_into("<HHxxxxQQ", b, 0, 65535, 2, 3 << 30, 1 << 40)
case("SubscriptionDownloadStatus", b, [{"RemainingDownloads": 65535, "TotalDownloads": 2,
                                        "BytesDownloaded": 3221225472, "BytesTotal": 1 << 40}])

b = bytearray(16)
struct.pack_into("<IIiB", b, 0, 1, 2, 3, 2)
case("GameConfigurationParameterChanged", b, [1, 2, 3, True])

b = bytearray(1056)
struct.pack_into("<ii", b, 0, 1, 2)
fixed_string(b, 8, "hi there")
struct.pack_into("<i", b, 1048, 9)
case("MultiplayerChat", b, [1, 2, "hi there", 9], [8])

b = bytearray(16)
struct.pack_into("<dI", b, 0, 12.5, 0xFFFFFFFF)
case("TurnTimerUpdated", b, [12.5, 4294967295])

b = bytearray(32)
struct.pack_into("<iiixxxxQii", b, 0, 1, 2, 3, 3 << 30, 5, 6)
case("ModStatusUpdated", b, [1, 2, 3, 3221225472, 5, 6])

b = bytearray(8)
struct.pack_into("<IB", b, 0, 0xFFFFFFFF, 1)
case("CloudGameJoinResponse", b, [4294967295, True])

# OptionChanged: category 7 gives "None".
for kind, label in ((7, "None"), (3, "Graphics"), (0, "None")):
    b = bytearray(152)
    struct.pack_into("<I", b, 0, kind)
    fixed_string(b, 8, "Volume")
    case("OptionChanged", b, [label, "Volume"], [8])

# ARXTap: an array with no terminator gives its own 256 bytes, no more.
case("ARXTap", bytearray(b"x" * 256), ["x" * 256])
b = bytearray(256)
b[0:3] = b"tap"
case("ARXTap", b, ["tap"])

b = bytearray(257)
b[0:6] = b"Leader"
b[256] = 1
case("ShowLeaderScreen", b, ["Leader", True])

case("BeginGameView", bytearray(), [])

for event, payload, strings, expected in cases:
    print(event, payload.hex() or "-", ",".join(map(str, strings)) or "-",
          ",".join(ser(v) for v in expected) or "-")
