#!/usr/bin/env python3
"""Encrypts ids the way the SDK's id cipher should, without the SDK: key and IV derived with
hashlib (OpenSSL's BytesToKey with SHA-1), the block encrypted by the openssl command.

usage: id_cipher_oracle.py <openssl> <key text> <salt text> <rounds> <id>...
prints one line "<id> <encrypted id>" per id."""
import hashlib
import struct
import subprocess
import sys


def bytes_to_key(password: bytes, salt: bytes, rounds: int, key_len: int, iv_len: int):
    material = b""
    previous = b""
    while len(material) < key_len + iv_len:
        digest = hashlib.sha1(previous + password + salt).digest()
        for _ in range(rounds - 1):
            digest = hashlib.sha1(digest).digest()
        material += digest
        previous = digest
    return material[:key_len], material[key_len:key_len + iv_len]


def id_words(text: str):
    words = [0, 0, 0, 0]
    for group in range(4):
        end = len(text) - group * 8
        if end - 8 < 0:
            break
        words[3 - group] = int(text[end - 8:end], 16)
    return words


def main():
    openssl, key_text, salt_text, rounds = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    key, iv = bytes_to_key(key_text.encode(), salt_text.encode()[:8], rounds, 16, 16)
    for text in sys.argv[5:]:
        block = struct.pack("<4I", *id_words(text))
        out = subprocess.run([openssl, "enc", "-aes-128-cbc", "-nopad", "-K", key.hex(), "-iv", iv.hex()],
                             input=block, capture_output=True, check=True).stdout
        print(text, "%08x%08x%08x%08x" % struct.unpack("<4I", out))


if __name__ == "__main__":
    main()
