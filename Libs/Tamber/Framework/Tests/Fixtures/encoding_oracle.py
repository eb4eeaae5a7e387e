#!/usr/bin/env python3
"""Reference encodings for the SDK's text utilities, from Python's own libraries.

Reads lines "<op> <hex of the input>" from the file named first and writes one line per
input to the file named second: the hex of the result, or "-" where Python refuses it.
Ops: quote (urllib.parse.quote_plus of the bytes), unquote (unquote_plus, in its bytes
form), b64enc, b64dec (the leading alphabet characters, padded as needed), md5 (upper case).
"""
import base64
import hashlib
import re
import sys
import urllib.parse


def b64dec(data):
    leading = re.match(rb"[A-Za-z0-9+/]*", data).group(0)
    if len(leading) % 4 == 1:
        leading = leading[:-1]  # a lone character carries no whole byte
    return base64.b64decode(leading + b"=" * (-len(leading) % 4))


OPS = {
    "quote": lambda data: urllib.parse.quote_plus(data, safe="").encode("ascii"),
    "unquote": lambda data: urllib.parse.unquote_to_bytes(data.replace(b"+", b" ")),
    "b64enc": base64.b64encode,
    "b64dec": b64dec,
    "md5": lambda data: hashlib.md5(data).hexdigest().upper().encode("ascii"),
}

with open(sys.argv[1]) as requests, open(sys.argv[2], "w") as answers:
    for line in requests:
        op, _, data = line.rstrip("\n").partition(" ")
        answers.write(OPS[op](bytes.fromhex(data)).hex() + "\n")
