#!/usr/bin/env python3
"""Reference of a root node's cross-fade weight and of a state slot's local time, standard
library only: usage state_oracle.py FILE. Each line of FILE is a JSON object with "fade":
[has previous, start, fade time, time] or "local": [start, offset, rate, limit, time], and the
"value" the program computed. Exits 1, naming the lines, when a value differs by more than 1e-5."""
import json
import sys


def fade(previous, start, duration, time):
    if not previous:
        return 1.0
    if time < start:
        return 0.0
    if time - start >= duration:
        return 1.0
    return (time - start) / duration


def local_time(start, offset, rate, limit, time):
    elapsed = time - start
    if elapsed < 0:
        return offset
    if limit > 0 and elapsed > limit:
        return offset + rate * limit
    return offset + rate * elapsed


def main(path):
    errors = []
    with open(path) as cases:
        for number, line in enumerate(cases, 1):
            case = json.loads(line)
            if "fade" in case:
                expected = fade(*case["fade"])
            else:
                expected = local_time(*case["local"])
            if abs(expected - case["value"]) > 1e-5:
                errors.append(f"line {number}: {case} expected {expected}")
    for error in errors:
        print(error)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
