#!/usr/bin/env python3
"""Reads a 16-bit WAV file with the standard library and prints what the tests check:

    wav_stats.py file.wav before_frame after_frame [from_frame to_frame]

prints "rate channels frames rms_left_before rms_right_before rms_left_after rms_right_after",
the root mean square of each channel before before_frame and from after_frame on, and with a
range also "rms_left_range rms_right_range" over [from_frame, to_frame).
"""
import math
import struct
import sys
import wave


def main():
    before, after = int(sys.argv[2]), int(sys.argv[3])
    with wave.open(sys.argv[1], "rb") as w:
        rate, channels, frames = w.getframerate(), w.getnchannels(), w.getnframes()
        if w.getsampwidth() != 2 or channels != 2:
            print(rate, channels, frames)
            return
        data = w.readframes(frames)
    samples = struct.unpack("<%dh" % (len(data) // 2), data)

    def rms(channel, start, end):
        values = samples[start * 2 + channel:end * 2:2]
        return math.sqrt(sum(v * v for v in values) / len(values)) if values else 0.0

    values = [rms(0, 0, before), rms(1, 0, before), rms(0, after, frames), rms(1, after, frames)]
    if len(sys.argv) == 6:
        start, end = int(sys.argv[4]), int(sys.argv[5])
        values += [rms(0, start, end), rms(1, start, end)]
    print(rate, channels, frames, " ".join("%.3f" % v for v in values))


if __name__ == "__main__":
    main()
