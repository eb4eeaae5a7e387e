"""Writes a saved game's preview blob: format 1, the announced size, then the zlib stream of
a small RGBA DDS image cut into chunks, each a 32-bit length and its bytes.

usage: save_preview_blob.py FOLDER CASE:WIDTH:HEIGHT...
writes FOLDER/CASE-WIDTHxHEIGHT.bin for each case:
good | wrong_size | chunk_65537 | truncated | huge | overflow | format2
"""
import struct
import sys
import zlib


def dds(width, height):
    header = struct.pack('<4sIIIIIII44s', b'DDS ', 124, 0x100F, height, width, width * 4, 0, 1, bytes(44))
    pixel_format = struct.pack('<IIIIIIII', 32, 0x41, 0, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000)
    caps = struct.pack('<IIIII', 0x1000, 0, 0, 0, 0)
    pixels = bytes((x * 7 + y * 3) & 0xFF for y in range(height) for x in range(width * 4))
    return header + pixel_format + caps + pixels


def chunks(data, size):
    return b''.join(struct.pack('<I', len(data[i:i + size])) + data[i:i + size]
                    for i in range(0, len(data), size))


def blob(width, height, case):
    image = dds(width, height)
    packed = zlib.compress(image)
    announced = len(image)
    fmt = 1
    body = chunks(packed, 1000)
    if case == 'wrong_size':
        announced += 1
    elif case == 'chunk_65537':
        body = struct.pack('<I', 65537) + packed + bytes(65537 - len(packed))
    elif case == 'truncated':
        body = body[:-10]
    elif case == 'huge':
        announced = 2 << 30
    elif case == 'overflow':
        announced = 16
    elif case == 'format2':
        fmt = 2
    elif case != 'good':
        raise SystemExit('unknown case ' + case)
    return struct.pack('<II', fmt, announced) + body


def main():
    folder = sys.argv[1]
    for argument in sys.argv[2:]:
        case, width, height = argument.split(':')
        with open('%s/%s-%sx%s.bin' % (folder, case, width, height), 'wb') as f:
            f.write(blob(int(width), int(height), case))


main()
