#!/usr/bin/env python3
"""Compares the scripts' Search results with what the sqlite3 shell prints.

Usage: search_shell_oracle.py SQL CASES
SQL holds the CREATE and INSERT statements that fill the table "Items"; CASES holds one line per
query: "query<TAB>maximum<TAB>result", the result as the test prints the script's values
("0:nil" for no value, else "1:" and the rows "type|name|snippet" joined by ";"). For each case
the shell runs the same SELECT text in a fresh database; its rows, cut to the maximum, must
give the same text. Prints "ok" per matching case, the difference otherwise; exit status 1 on
any difference.
"""
import os
import subprocess
import sys
import tempfile

SELECT = (
    "select type, highlight(Items, 1, '<b>', '</b>'), snippet(Items, 2, '<b>', '</b>', '...', 10) "
    "from Items where Items MATCH '%s' order by rank;"
)


def shell_rows(sql, query):
    with tempfile.TemporaryDirectory() as folder:
        script = sql + "\n" + SELECT % query.replace("'", "''") + "\n"
        done = subprocess.run(
            ["sqlite3", "-batch", os.path.join(folder, "search.sqlite")],
            input=script.encode("utf-8"),
            stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL,
            check=False,
        )
    return [line for line in done.stdout.decode("utf-8").split("\n") if line]


def main():
    sql = open(sys.argv[1], encoding="utf-8").read()
    bad = False
    for line in open(sys.argv[2], encoding="utf-8").read().split("\n"):
        if not line:
            continue
        query, maximum, result = line.split("\t")
        rows = shell_rows(sql, query)[: max(int(maximum), 0)]
        expected = "1:" + ";".join(rows) if rows else "0:nil"
        if result == expected:
            print("ok")
        else:
            bad = True
            print("%s at %s: scripts %r, shell %r" % (query, maximum, result, expected))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
