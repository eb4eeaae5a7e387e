#!/usr/bin/env python3
"""Writes the application's cursor files and the cursor parser's test fixtures.

Our own drawings: a plain arrow, a turning dial and two markers, as small 32-bit cursors.
  write_cursors.py --assets DIR     the shipped cursors (Assets/UI/Cursors of the run tree, at build time)
  write_cursors.py --fixtures DIR   valid and hostile files for the window layer's tests
"""
import argparse
import os
import struct

SIZE = 32


def image(draw):
    """A 32-bit cursor image: BITMAPINFOHEADER, colour rows bottom-up, then the AND mask."""
    header = struct.pack('<IiiHHIIiiII', 40, SIZE, SIZE * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = []
    for y in range(SIZE - 1, -1, -1):
        row = b''
        for x in range(SIZE):
            r, g, b, a = draw(x, y)
            row += bytes((b, g, r, a))
        rows.append(row)
    mask = bytes(SIZE * SIZE // 8)
    return header + b''.join(rows) + mask


def cur(draw, hotspot=(0, 0), data=None):
    data = image(draw) if data is None else data
    directory = struct.pack('<HHH', 0, 2, 1)
    entry = struct.pack('<BBBBHHII', SIZE, SIZE, 0, 0, hotspot[0], hotspot[1], len(data), 6 + 16)
    return directory + entry + data


def chunk(tag, data):
    pad = b'\0' if len(data) % 2 else b''
    return tag + struct.pack('<I', len(data)) + data + pad


def anih(frames, rate=8, declared=None, steps=None):
    count = frames if declared is None else declared
    steps = count if steps is None else steps
    return chunk(b'anih', struct.pack('<9I', 36, count, steps, SIZE, SIZE, 32, 1, rate, 1))


def rate_table(rates):
    return chunk(b'rate', struct.pack('<%dI' % len(rates), *rates))


def sequence(order):
    return chunk(b'seq ', struct.pack('<%dI' % len(order), *order))


# rates: a time a frame in sixtieths of a second, written as the "rate" chunk after the frames.
# seq: the frame each step shows, written as the "seq " chunk before the frames.
def ani(frames, rate=8, declared=None, rates=None, steps=None, before=b'', seq=None):
    body = b'ACON' + before + anih(len(frames), rate, declared, steps)
    if seq is not None:
        body += sequence(seq)
    body += chunk(b'LIST', b'fram' + b''.join(chunk(b'icon', frame) for frame in frames))
    if rates is not None:
        body += rate_table(rates)
    return b'RIFF' + struct.pack('<I', len(body)) + body


def arrow(x, y):
    inside = x <= y and x + y // 2 < 20 and y < 24
    return (240, 240, 240, 255) if inside else (0, 0, 0, 0)


def dial(step):
    def draw(x, y):
        dx, dy = x - 16, y - 16
        ring = 64 <= dx * dx + dy * dy <= 144
        hand = (step % 2 == 0 and dx == 0 and dy < 0) or (step % 2 == 1 and dy == 0 and dx > 0)
        return (200, 180, 60, 255) if ring or hand else (0, 0, 0, 0)
    return draw


def marker(colour):
    def draw(x, y):
        near = abs(x - 16) + abs(y - 16) <= 10
        return colour + (255,) if near else (0, 0, 0, 0)
    return draw


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as out:
        out.write(data)


def assets(folder):
    write(folder, 'Pointer.ani', ani([cur(arrow)]))
    write(folder, 'Waiting.ani', ani([cur(dial(i), (16, 16)) for i in range(2)], rates=[6, 18]))
    write(folder, 'Airbomb.ani', ani([cur(marker((220, 60, 40)), (16, 16))]))
    write(folder, 'Move.ani', ani([cur(marker((60, 160, 220)), (16, 16))]))


def fixtures(folder):
    two = ani([cur(dial(0), (16, 16)), cur(dial(1), (16, 16))])
    write(folder, 'Valid.ani', two)
    write(folder, 'Valid.cur', cur(arrow, (3, 4)))
    write(folder, 'TruncatedHeader.ani', two[:10])
    # The RIFF size claims more than the file holds.
    write(folder, 'RiffPastEnd.ani', two[:4] + struct.pack('<I', len(two) * 4) + two[8:])
    # The anih chunk claims more than the file holds.
    body = b'ACON' + b'anih' + struct.pack('<I', 0x7FFFFFF0) + struct.pack('<9I', 36, 1, 1, SIZE, SIZE, 32, 1, 8, 1)
    write(folder, 'ChunkPastEnd.ani', b'RIFF' + struct.pack('<I', len(body)) + body)
    write(folder, 'ZeroFrames.ani', ani([cur(arrow)], declared=0))
    write(folder, 'HugeFrames.ani', ani([cur(arrow)], declared=0xFFFFFFFF))
    write(folder, 'EmptyFrameList.ani', ani([]))
    # A plain cursor whose image lies past the end of the file.
    lying = bytearray(cur(arrow))
    struct.pack_into('<I', lying, 6 + 8, 0x10000000)
    write(folder, 'ImagePastEnd.cur', bytes(lying))
    write(folder, 'Truncated.cur', cur(arrow)[:12])
    # A frame count of 2^31.
    write(folder, 'FrameCountHuge.ani', ani([cur(arrow)], declared=0x80000000))
    # The image's own header says 64 pixels wide in a 32-pixel entry.
    wide = bytearray(image(arrow))
    struct.pack_into('<i', wide, 4, 64)
    write(folder, 'ImageSizeLies.ani', ani([cur(arrow, data=bytes(wide))]))
    # The entry agrees with the bytes, but they end inside the colour rows.
    write(folder, 'PixelsCut.cur', cur(arrow, data=image(arrow)[:40 + 100]))
    # The hot spot lies outside the image.
    write(folder, 'HotspotOutside.cur', cur(arrow, (40, 3)))
    dials = [cur(dial(0), (16, 16)), cur(dial(1), (16, 16)), cur(dial(2), (16, 16))]
    # Each frame its own time: 1/10 s, 1/2 s, and 0 (which would spin: the default).
    write(folder, 'Rated.ani', ani(dials, rate=20, rates=[6, 30, 0]))
    # A rate table one entry short, and one for more steps than there are frames.
    write(folder, 'RateTableShort.ani', ani(dials, rates=[6, 30]))
    write(folder, 'RateStepsLie.ani', ani(dials, rates=[6, 30, 6, 6], steps=4))
    # 2^31 steps with a table of three.
    write(folder, 'RateStepsHuge.ani', ani(dials, rates=[6, 30, 6], steps=0x80000000))
    write(folder, 'RateBeforeHeader.ani', ani(dials, before=rate_table([6, 30, 6])))
    body = ani(dials, rates=[6, 30, 6])[8:] + rate_table([6, 30, 6])
    write(folder, 'TwoRateTables.ani', b'RIFF' + struct.pack('<I', len(body)) + body)
    # Five steps over three frames, the first frame shown again, each step its own time.
    write(folder, 'Sequenced.ani', ani(dials, rates=[6, 30, 12, 18, 24], steps=5, seq=[0, 1, 2, 1, 0]))
    write(folder, 'SequencedUntimed.ani', ani(dials, rate=20, steps=4, seq=[2, 2, 1, 0]))
    write(folder, 'SequencePastFrames.ani', ani(dials, steps=3, seq=[0, 1, 3]))
    write(folder, 'SequenceShort.ani', ani(dials, steps=4, seq=[0, 1, 2]))
    write(folder, 'SequenceBeforeHeader.ani', ani(dials, before=sequence([0, 1, 2])))
    body = ani(dials, steps=3, seq=[0, 1, 2])[8:] + sequence([2, 1, 0])
    write(folder, 'TwoSequences.ani', b'RIFF' + struct.pack('<I', len(body)) + body)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument('--assets')
    parser.add_argument('--fixtures')
    arguments = parser.parse_args()
    if arguments.assets:
        assets(arguments.assets)
    if arguments.fixtures:
        fixtures(arguments.fixtures)


if __name__ == '__main__':
    main()
