#!/usr/bin/env python3
"""Checks unitsim_move's JSON lines for one unit moving east across the seam of a map 1280 wide:
every position event lies on the map, progress never goes back (a step that wraps comes in from
the far side), the speed eases in after the first step and out before the end, and the last
event says complete at the destination."""
import json
import sys

WIDTH = 1280.0


def main():
    if len(sys.argv) != 3:
        print("usage: unitsim_move_check.py <output.jsonl> <destination x>")
        return 2
    destination = float(sys.argv[2])
    events = []
    with open(sys.argv[1]) as f:
        for line in f:
            events.extend(json.loads(line)["events"])
    if len(events) < 10:
        print(f"only {len(events)} position events")
        return 1
    steps = []
    for before, after in zip(events, events[1:]):
        if not -WIDTH / 2 <= after["x"] <= WIDTH / 2:
            print(f"x {after['x']} is off the map")
            return 1
        step = after["x"] - before["x"]
        if step < -WIDTH / 2:
            step += WIDTH
        if step < 0 or step > 64:
            print(f"a step of {step} from x {before['x']}")
            return 1
        steps.append(step)
    top = max(steps)
    if not steps[0] < 0.8 * top:
        print(f"no eased start: first steps {steps[:3]} against {top}")
        return 1
    if not all(a <= b + 1e-3 for a, b in zip(steps[:4], steps[1:5])):
        print(f"the start does not speed up: {steps[:5]}")
        return 1
    if not steps[-2] < 0.8 * top:
        print(f"no eased end: last steps {steps[-3:]} against {top}")
        return 1
    if not all(e["moving"] for e in events) or any(e["complete"] for e in events[:-1]) or not events[-1]["complete"]:
        print("only the last event is complete, every one is moving")
        return 1
    if abs(events[-1]["x"] - destination) > 0.01:
        print(f"ends at {events[-1]['x']}, not {destination}")
        return 1
    print(f"{len(events)} events eased across the seam to {destination}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
