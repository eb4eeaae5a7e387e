#!/usr/bin/env python3
"""Reference data for the text tests, computed with Python's own codecs and uuid module.

  text_reference.py utf OUT    UTF-8 <-> UTF-16 cases, one per line:
      u8  <input bytes hex> ok  <UTF-16 units, 4 hex digits each>
      u8  <input bytes hex> end|bad <UTF-16 units decoded before the fault>
      u16 <input units hex> ok  <UTF-8 bytes hex>
      u16 <input units hex> end|bad <UTF-8 bytes encoded before the fault>
    "-" stands for an empty field. "end": the input stops inside a sequence;
    "bad": an invalid sequence.
  text_reference.py guid OUT   "<text> <bytes_le hex>" per line, text without spaces.
"""
import random
import sys
import uuid


def hex_or_dash(b):
    return b.hex() if b else "-"


def units_hex(s):
    data = s.encode("utf-16-le", "surrogatepass")
    units = [int.from_bytes(data[i:i + 2], "little") for i in range(0, len(data), 2)]
    return "".join(f"{u:04x}" for u in units) or "-"


def utf16_units_of(s):
    return len(s.encode("utf-16-le", "surrogatepass")) // 2


def u8_case(data):
    try:
        text = data.decode("utf-8")
        return f"u8 {hex_or_dash(data)} ok {units_hex(text)}"
    except UnicodeDecodeError as e:
        kind = "end" if e.reason == "unexpected end of data" else "bad"
        prefix = data[:e.start].decode("utf-8")
        return f"u8 {hex_or_dash(data)} {kind} {utf16_units_of(prefix)}"


def u16_case(units):
    raw = b"".join(u.to_bytes(2, "little") for u in units)
    field = "".join(f"{u:04x}" for u in units) or "-"
    try:
        text = raw.decode("utf-16-le")
        return f"u16 {field} ok {hex_or_dash(text.encode('utf-8'))}"
    except UnicodeDecodeError as e:
        kind = "end" if e.reason == "unexpected end of data" else "bad"
        prefix = raw[:e.start].decode("utf-16-le").encode("utf-8")
        return f"u16 {field} {kind} {len(prefix)}"


RANGES = [(0x20, 0x7E), (0x00, 0x7F), (0x80, 0x7FF), (0x800, 0xD7FF), (0xE000, 0xFFFF),
          (0x4E00, 0x9FFF), (0x10000, 0x10FFFF), (0x1F300, 0x1FAFF)]
EDGES = [0x0, 0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFD, 0xFFFF, 0x10000, 0x10FFFF]

INVALID_UTF8 = [
    # overlong forms, among them '/' and '.'
    "c080", "c0af", "c1bf", "c0ae", "e080af", "e09fbf", "e08080", "f08080af", "f08fbfbf",
    # 5- and 6-byte forms and the lead bytes that never occur
    "f888808080", "fc8480808080", "f5808080", "f7bfbfbf", "fe", "ff", "feff",
    # stray and missing continuation bytes
    "80", "bf", "8080", "c241", "e228a1", "e28241", "f09f4180", "f09f9841", "c2c2", "e2e282ac",
    # surrogates encoded in UTF-8, alone and as a pair
    "eda080", "edbfbf", "edb080", "eda0bdedb880",
    # above U+10FFFF
    "f4908080", "f4bfbfbf",
    # input ending inside a sequence
    "c2", "e2", "e282", "f0", "f09f", "f09f98", "f4", "f48f", "ed", "ed9f",
]


def random_text(rng, n):
    out = []
    for _ in range(n):
        if rng.random() < 0.15:
            out.append(chr(rng.choice(EDGES)))
        else:
            lo, hi = rng.choice(RANGES)
            out.append(chr(rng.randint(lo, hi)))
    return "".join(out)


def utf_cases():
    rng = random.Random(20240611)
    cases = []
    # Valid mixed text of every sequence length, both directions.
    for _ in range(1500):
        text = random_text(rng, rng.randint(0, 40))
        cases.append(u8_case(text.encode("utf-8")))
        cases.append(u16_case([int.from_bytes(text.encode("utf-16-le")[i:i + 2], "little")
                               for i in range(0, utf16_units_of(text) * 2, 2)]))
    # Every invalid form alone and inside valid text.
    for bad in INVALID_UTF8:
        raw = bytes.fromhex(bad)
        cases.append(u8_case(raw))
        for _ in range(6):
            before = random_text(rng, rng.randint(0, 6)).encode("utf-8")
            after = random_text(rng, rng.randint(0, 6)).encode("utf-8")
            cases.append(u8_case(before + raw + after))
            cases.append(u8_case(before + raw))
    # Every two-byte input, and three- and four-byte inputs around the lead bytes whose
    # second byte has a narrowed range.
    for a in range(256):
        for b in range(256):
            cases.append(u8_case(bytes([a, b])))
    for lead in (0xE0, 0xE1, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5):
        for b in range(256):
            for c in (0x00, 0x41, 0x7F, 0x80, 0xBF, 0xC0, 0xFF):
                cases.append(u8_case(bytes([lead, b, c])))
                if lead >= 0xF0:
                    cases.append(u8_case(bytes([lead, b, 0x80, c])))
    # Random bytes biased towards the high half.
    for _ in range(3000):
        n = rng.randint(1, 12)
        cases.append(u8_case(bytes(rng.choice([rng.randint(0x80, 0xFF), rng.randint(0, 0xFF)])
                                   for _ in range(n))))
    # UTF-16 with unpaired surrogates in every position, and random units.
    surrogates = [0xD800, 0xDBFF, 0xDC00, 0xDFFF]
    for s in surrogates:
        for t in surrogates + [0x41, 0xE000]:
            cases.append(u16_case([s, t]))
            cases.append(u16_case([0x41, s, t, 0x42]))
        cases.append(u16_case([s]))
        cases.append(u16_case([0x263A, s]))
    for _ in range(3000):
        n = rng.randint(1, 10)
        cases.append(u16_case([rng.choice([rng.randint(0, 0xFFFF), rng.randint(0xD800, 0xDFFF),
                                           rng.randint(0, 0x7F)]) for _ in range(n)]))
    cases.append(u8_case(b""))
    cases.append(u16_case([]))
    return cases


def guid_cases():
    rng = random.Random(7)
    cases = []
    for i in range(200):
        u = uuid.UUID(int=rng.getrandbits(128))
        plain = u.hex if i % 2 else u.hex.upper()
        forms = [
            "{" + str(u) + "}",
            str(u),
            plain,
            "{" + str(u).upper() + "}",
            # hyphens between the last eight bytes, which both readers allow
            str(u)[:23] + "-" + "-".join(u.hex[20 + 2 * k:22 + 2 * k] for k in range(6)),
        ]
        for text in forms:
            # Python is the reference: it must accept the form too.
            assert uuid.UUID(text).bytes_le == u.bytes_le
            cases.append(f"{text} {u.bytes_le.hex()}")
    return cases


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("utf", "guid"):
        sys.exit(__doc__)
    lines = utf_cases() if sys.argv[1] == "utf" else guid_cases()
    with open(sys.argv[2], "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
