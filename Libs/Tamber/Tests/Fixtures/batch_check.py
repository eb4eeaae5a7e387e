#!/usr/bin/env python3
"""Reads the telemetry batches back from the fake services' request log, without the SDK.

usage: batch_check.py <requests.jsonl> <path> list
       batch_check.py <requests.jsonl> <path> once <count>

"list" prints one line per request of each batch sent to <path>, in order:
    <batch> <access token> <sequenceNumber>:<eventDefId>:<priority> ...
and "unordered" at the end of a line whose priorities are not in ascending order.
"once" prints "ok" when the batches hold the sequence numbers 1 to <count> exactly once
each, else what is missing and what came twice.
"""
import collections
import json
import sys


def batches(log_path, path):
    with open(log_path, encoding="utf-8") as log:
        for line in log:
            record = json.loads(line)
            if record.get("event") == "request" and record.get("path") == path:
                yield json.loads(record["body"])


def main():
    log_path, path, mode = sys.argv[1:4]
    if mode == "list":
        for number, batch in enumerate(batches(log_path, path)):
            for request in batch.get("requests", []):
                header = request.get("header", {})
                values = request.get("values", [])
                items = ["%s:%s:%s" % (v.get("sequenceNumber"), v.get("eventDefId"), v.get("priority"))
                         for v in values]
                priorities = [v.get("priority") for v in values]
                ordered = priorities == sorted(priorities)
                print(" ".join([str(number), header.get("accessToken", "-")] + items +
                               ([] if ordered else ["unordered"])))
        return 0
    if mode == "once":
        count = int(sys.argv[4])
        seen = collections.Counter()
        for batch in batches(log_path, path):
            for request in batch.get("requests", []):
                seen.update(v.get("sequenceNumber") for v in request.get("values", []))
        missing = sorted(set(range(1, count + 1)) - set(seen))
        twice = sorted(n for n, times in seen.items() if times > 1)
        extra = sorted(n for n in seen if n not in range(1, count + 1))
        if not missing and not twice and not extra:
            print("ok")
        else:
            print("missing %s twice %s unexpected %s" % (missing, twice, extra))
        return 0
    print("unknown mode " + mode)
    return 2


if __name__ == "__main__":
    sys.exit(main())
