#!/usr/bin/env python3
"""Checks a dump of every GameInfo table (JSON lines {"table": T, "row": {...}}, table
fields left out) against the database as the sqlite3 shell reads it.

usage: gameinfo_oracle.py DATABASE DUMP   -> prints OK, or the differences and exits 1
"""
import json
import subprocess
import sys


def shell(database, sql):
    out = subprocess.run(["sqlite3", "-json", database, sql], capture_output=True, text=True, check=True).stdout
    return json.loads(out) if out.strip() else []


def quoted(name):
    return '"' + name.replace('"', '""') + '"'


def wrap32(value):
    value &= 0xFFFFFFFF
    return value - (1 << 32) if value >= 1 << 31 else value


def expected_rows(database):
    hashes = {}
    for row in shell(database, "select Type, Hash from Types order by rowid"):
        hashes.setdefault(row["Type"], wrap32(row["Hash"]))
    tables = shell(database, "select name from sqlite_master where type = 'table' and name <> 'NavigationProperties'")
    result = {}
    for name in sorted(t["name"] for t in tables):
        info = shell(database, f"pragma table_info({quoted(name)})")
        key = next((c["name"] for c in info if c["pk"] == 1), None)
        booleans = {c["name"] for c in info if c["type"].upper() == "BOOLEAN"}
        kinds = ", ".join(f"typeof({quoted(c['name'])}) as {quoted('typeof:' + c['name'])}" for c in info)
        # Blobs become nil in scripts; the shell would print their raw bytes.
        values = ", ".join(f"case typeof({quoted(c['name'])}) when 'blob' then null else {quoted(c['name'])} end"
                           f" as {quoted(c['name'])}" for c in info)
        rows = shell(database, f"select rowid, {values}, {kinds} from {quoted(name)} order by rowid")
        expected = []
        for index, row in enumerate(rows):
            out = {"RowId": wrap32(row["rowid"])}
            if key is not None and row[f"typeof:{key}"] == "text" and row[key] in hashes:
                out["Hash"] = hashes[row[key]]
            out["Index"] = index
            out["rowid"] = wrap32(row["rowid"])
            for column in (c["name"] for c in info):
                kind = row[f"typeof:{column}"]
                value = row[column]
                if kind == "integer":
                    out[column] = value != 0 if column in booleans else wrap32(value)
                elif kind == "real":
                    out[column] = float(value)
                elif kind == "text":
                    out[column] = value
                else:
                    out.pop(column, None)
            expected.append(out)
        result[name] = expected
    return result


def main():
    database, dump = sys.argv[1], sys.argv[2]
    seen = {}
    with open(dump, encoding="utf-8") as lines:
        for line in lines:
            if line.strip():
                entry = json.loads(line)
                seen.setdefault(entry["table"], []).append(entry["row"])
    for rows in seen.values():
        rows.sort(key=lambda r: r["RowId"])
    expected = expected_rows(database)
    problems = []
    for name in sorted(set(expected) | set(seen)):
        if expected.get(name) != seen.get(name):
            problems.append(f"{name}:\n  expected {expected.get(name)}\n  seen     {seen.get(name)}")
    if problems:
        print("\n".join(problems))
        return 1
    print("OK")
    return 0


if __name__ == "__main__":
    sys.exit(main())
