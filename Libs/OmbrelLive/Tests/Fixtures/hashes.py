"""Golden values of the online protocol's hashes, written from the hash rules: FNV-1a with
each text byte sign-extended (folding A-Z first when asked), byte blocks as published
FNV-1a, reduction modulo 2^n - 1, message ids. Prints "name hexvalue" lines."""
import sys

M32 = 0xFFFFFFFF
M64 = 0xFFFFFFFFFFFFFFFF


def signed_byte(b, mask):
    return (b - 256) & mask if b >= 0x80 else b


def fold(b):
    return b | 0x20 if 0x41 <= b <= 0x5A else b


def text32(data, folding=False):
    h = 0x811C9DC5
    for b in data:
        h = ((h ^ signed_byte(fold(b) if folding else b, M32)) * 0x01000193) & M32
    return h


def text64(data, folding=False, h=0xCBF29CE484222325):
    for b in data:
        h = ((h ^ signed_byte(fold(b) if folding else b, M64)) * 0x100000001B3) & M64
    return h


def bytes64(data, h=0xCBF29CE484222325):
    for b in data:
        h = ((h ^ b) * 0x100000001B3) & M64
    return h


def reduce(value, bits, width):
    if bits == 0:
        return 0
    if bits >= width:
        return value
    return value % ((1 << bits) - 1)


def msg_id(name, msg_class, direction):
    value = reduce(text32(name), 28, 32) | 0x10000000 | ((msg_class & 3) << 29)
    return value | 0x80000000 if direction == 1 else value


rows = [
    ("var_empty", text32(b"")),
    ("h32_a", text32(b"a")),
    ("h32_A_fold", text32(b"A", True)),
    ("h32_A", text32(b"A")),
    ("h32_e9", text32(b"\xe9")),
    ("h32_Mixed_e9_fold", text32(b"Mixed\xe9", True)),
    ("h64_empty", text64(b"")),
    ("h64_e9_text", text64(b"\xe9")),
    ("h64_e9_bytes", bytes64(b"\xe9")),
    ("h64_Name_fold", text64(b"Name", True)),
    ("h64_continued", text64(b"tail\xff", False, bytes64(b"head\xff"))),
    ("reduce32_0", reduce(text32(b"LoginV4Msg"), 0, 32)),
    ("reduce32_1", reduce(text32(b"LoginV4Msg"), 1, 32)),
    ("reduce32_28", reduce(text32(b"LoginV4Msg"), 28, 32)),
    ("reduce32_32", reduce(text32(b"LoginV4Msg"), 32, 32)),
    ("reduce64_0", reduce(text64(b"LoginV4Msg"), 0, 64)),
    ("reduce64_28", reduce(text64(b"LoginV4Msg"), 28, 64)),
    ("reduce64_63", reduce(text64(b"LoginV4Msg"), 63, 64)),
    ("reduce64_64", reduce(text64(b"LoginV4Msg"), 64, 64)),
    ("msg_LoginV4Msg_2_1", msg_id(b"LoginV4Msg", 2, 1)),
    ("msg_LoginReplyV2Msg_2_0", msg_id(b"LoginReplyV2Msg", 2, 0)),
    ("msg_LoginV4Msg_2_2", msg_id(b"LoginV4Msg", 2, 2)),
    ("msg_LoginV4Msg_6_1", msg_id(b"LoginV4Msg", 6, 1)),
    ("msg_e9_3_1", msg_id(b"\xe9Msg", 3, 1)),
]

with open(sys.argv[1], "w") as out:
    for name, value in rows:
        out.write("%s %x\n" % (name, value))
