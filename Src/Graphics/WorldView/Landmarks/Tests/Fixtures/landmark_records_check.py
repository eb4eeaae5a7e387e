#!/usr/bin/env python3
"""Compares a JSON dump of the landmark records with the golden file, value by value, and names
the first difference."""
import json
import sys


def first_difference(expected, actual, path="$"):
    if type(expected) is not type(actual):
        return f"{path}: {expected!r} != {actual!r}"
    if isinstance(expected, dict):
        for key in sorted(set(expected) | set(actual)):
            if key not in expected or key not in actual:
                return f"{path}.{key}: present in only one"
            found = first_difference(expected[key], actual[key], f"{path}.{key}")
            if found:
                return found
        return None
    if isinstance(expected, list):
        if len(expected) != len(actual):
            return f"{path}: {len(expected)} entries != {len(actual)}"
        for i, (e, a) in enumerate(zip(expected, actual)):
            found = first_difference(e, a, f"{path}[{i}]")
            if found:
                return found
        return None
    return None if expected == actual else f"{path}: {expected!r} != {actual!r}"


def main(golden, dump):
    with open(golden) as f:
        expected = json.load(f)
    with open(dump) as f:
        actual = json.load(f)
    found = first_difference(expected, actual)
    if found:
        print("records differ at", found)
        return 1
    print("records match:", len(actual["cities"]), "cities,", len(actual["landmarks"]), "landmarks")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
