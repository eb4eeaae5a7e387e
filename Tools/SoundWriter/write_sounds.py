#!/usr/bin/env python3
"""Writes the program's own sounds, synthesised with sox, as sound banks of the kit's format.

    write_sounds.py out_folder

writes "Banks.ini" (the bank list: "Interface.bnk" in the global group), "Init.bnk" (no events)
and "Interface.bnk": "Play_UI_Click", a short tick for a button, and "Play_Turn_End", a falling
pair of plucked notes for the end of a turn. The same sox always writes the same bytes (fixed
random numbers, no dither).
"""
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Sdk", "SoundEngine",
                                "Tests", "Tools"))
import make_bank  # noqa: E402

RAW = ["-r", "48000", "-c", "1", "-b", "16", "-e", "signed-integer", "-L", "-t", "raw"]
# Each sound: its pieces, each a sox effect chain, joined one after the other.
SOUNDS = {
    "Play_UI_Click": [["synth", "0.03", "sine", "2200", "fade", "q", "0.001", "0.03", "0.026", "gain", "-6"]],
    "Play_Turn_End": [["synth", "0.22", "pluck", "G5", "gain", "-4"],
                      ["synth", "0.45", "pluck", "C5", "fade", "h", "0", "0.45", "0.3", "gain", "-4"]],
}


def synthesise(pieces):
    pcm = b""
    for effects in pieces:
        pcm += subprocess.run(["sox", "-R", "-D", "-n"] + RAW + ["-"] + effects, check=True,
                              stdout=subprocess.PIPE).stdout
    return pcm


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: write_sounds.py out_folder")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        events = []
        for name, pieces in SOUNDS.items():
            with open(os.path.join(work, name + ".raw"), "wb") as f:
                f.write(synthesise(pieces))
            events.append({"name": name, "samples": name + ".raw"})
        banks = {"Init.bnk": {"id": make_bank.fnv1_lower("Init"), "events": []},
                 "Interface.bnk": {"id": make_bank.fnv1_lower("Interface"), "events": events}}
        for file_name, bank in banks.items():
            with open(os.path.join(out, file_name), "wb") as f:
                f.write(make_bank.bank_bytes(bank, work))
    with open(os.path.join(out, "Banks.ini"), "w", newline="\r\n") as f:
        f.write("; the program's own sounds\n[Global]\nInterface.bnk\n")


if __name__ == "__main__":
    main()
