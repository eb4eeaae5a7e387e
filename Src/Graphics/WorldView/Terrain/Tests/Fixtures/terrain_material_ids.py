#!/usr/bin/env python3
"""Prints the material identifiers and region bits the terrain material set derives for the
default art fixture, from the identifier table as written down for the terrain (not from the
program's tables): identifier, then the material entry the fixture names for it, "-" for none."""

# Identifiers 1 to 25 as the terrain's table lists them.
FIXED = [
    "shallows", "ocean", "grassland", "grassland high", "grassland hill", "grassland hills high",
    "plains", "plains high", "plains hills", "plains hills high", "desert", "desert hills",
    "tundra", "tundra blend", "snow", "ice", "mountain base", "mountain top low",
    "mountain top high", "river", "beach", "cliff (Cliff style)", "cliff (CliffDover style)",
    "grass marsh", "floodplains",
]
# The fixture names each material entry after its words in camel case; a cliff after its style.
LISTED = ["Listed1", "Listed2", "Listed3"]


def entry_name(words):
    if words.startswith("cliff ("):
        return words[len("cliff ("):].split(" ")[0]
    return "".join(word.capitalize() for word in words.split(" "))


def main():
    lines = []
    for identifier in range(1, 65):
        if identifier <= len(FIXED):
            name = entry_name(FIXED[identifier - 1])
        elif identifier - 26 < len(LISTED):
            name = LISTED[identifier - 26]
        else:
            name = "-"
        lines.append("material %d %s" % (identifier, name))
    # Fourteen single bits, then the unions in the order written: land, hill or mountain,
    # water, land or first water kind, land or water, everything, bits 5 to 13.
    bits = [1 << i for i in range(14)]
    flat, hill, mountain, water_a, water_b = bits[:5]
    unions = [flat | hill | mountain, hill | mountain, water_a | water_b,
              flat | hill | mountain | water_a, flat | hill | mountain | water_a | water_b, -1,
              sum(bits[5:14])]
    for index, value in enumerate(bits + unions):
        lines.append("region %d %d" % (index, value))
    print("\n".join(lines))


if __name__ == "__main__":
    main()
