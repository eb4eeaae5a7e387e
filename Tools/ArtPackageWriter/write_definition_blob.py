#!/usr/bin/env python3
"""Writes a particle definition blob from its JSON description with the project's independent
blob writer (the JSON form of make_definition_blob.py), as the bytes an effect package holds.

    write_definition_blob.py <blob writer .py> <description .json> <blob file>
"""
import json
import runpy
import sys


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    writer_path, description_path, out_path = sys.argv[1:4]
    writer = runpy.run_path(writer_path)
    with open(description_path) as f:
        description = json.load(f)
    data, _ = writer["blob"](description)
    with open(out_path, "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
