#!/usr/bin/env python3
"""Runs sessions of several netlace_peer processes on loop-back, each process on its own
127.0.0.x address and a free port, and checks their JSON summaries and network logs.

usage: peer_scenarios.py NETLACE_PEER WORK_DIR
Exit status 0 when every check holds; each failed check is printed."""
import json
import os
import signal
import subprocess
import sys
import time

PEER, WORK = sys.argv[1], sys.argv[2]
failures = []


def check(condition, text):
    if not condition:
        failures.append(text)


class Scenario:
    def __init__(self, name, env=None):
        self.name = name
        self.dir = os.path.join(WORK, name)
        os.makedirs(self.dir, exist_ok=True)
        self.address_file = os.path.join(self.dir, "host_address")
        if os.path.exists(self.address_file):
            os.remove(self.address_file)
        self.env = dict(os.environ, AUREVANT_NET_TIMEOUT_MS="500", **(env or {}))
        self.procs = {}

    def start(self, label, address, *args):
        env = dict(self.env, AUREVANT_NET_BIND=address)
        logs = os.path.join(self.dir, label) + "/"
        command = [PEER, "--logs", logs, "--address-file", self.address_file] + list(args)
        self.procs[label] = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def wait_for_host(self, limit=3.0):
        end = time.time() + limit
        while time.time() < end and not os.path.exists(self.address_file):
            time.sleep(0.01)

    def summaries(self):
        result = {}
        for label, proc in self.procs.items():
            try:
                out, err = proc.communicate(timeout=15)
            except subprocess.TimeoutExpired:
                proc.kill()
                out, err = proc.communicate()
                failures.append("%s/%s did not end by itself" % (self.name, label))
            if proc.returncode == -signal.SIGKILL:
                continue
            # A sanitizer report ends the process with another status.
            check(proc.returncode == 0, "%s/%s exited with %r: %s" % (self.name, label, proc.returncode, err[-2000:]))
            try:
                result[label] = json.loads(out.strip().splitlines()[-1])
            except (ValueError, IndexError):
                failures.append("%s/%s printed no summary: %r %r" % (self.name, label, out, err[-500:]))
        return result

    def log(self, label, which):
        path = os.path.join(self.dir, label, "net_%s_debug.log" % which)
        with open(path, encoding="utf-8", errors="replace") as handle:
            return handle.read()


def ids(summary):
    return sorted(p["id"] for p in summary["players"])


def all_registered(summary):
    return all(p["version"] and p["app"] for p in summary["players"])


# 1. Three machines mesh and launch; a late joiner gets a 1 MiB snapshot; one player moves
#    to slot 9.
mesh = Scenario("mesh")
mesh.start("host", "127.0.0.2", "--role", "host", "--seconds", "3.5", "--expect", "3", "--launch",
           "--snapshot", "1048576")
mesh.wait_for_host()
mesh.start("a", "127.0.0.3", "--role", "join", "--seconds", "3.2", "--wish", "9")
mesh.start("b", "127.0.0.4", "--role", "join", "--seconds", "3.2", "--delay", "0.2")
mesh.start("late", "127.0.0.5", "--role", "join", "--seconds", "3.0", "--delay", "1.2", "--request-snapshot")

# 2. A kick for the host's reason, then a joiner of another build.
kick = Scenario("kick")
kick.start("host", "127.0.0.6", "--role", "host", "--seconds", "3.0", "--expect", "2", "--kick", "1")
kick.wait_for_host()
kick.start("kicked", "127.0.0.7", "--role", "join", "--seconds", "2.5")
kick.start("other", "127.0.0.8", "--role", "join", "--seconds", "2.5", "--delay", "1.0", "--version", "1.0 ")

# 3. Players 1 and 2 cannot reach each other: the host relays.
relay = Scenario("relay", {"AUREVANT_NET_DENY": "1-2"})
relay.start("host", "127.0.0.9", "--role", "host", "--seconds", "3.0", "--expect", "3")
relay.wait_for_host()
relay.start("one", "127.0.0.10", "--role", "join", "--seconds", "2.8", "--chat-to", "2")
relay.start("two", "127.0.0.11", "--role", "join", "--seconds", "2.8", "--delay", "0.3", "--chat-to", "1")

# 4. The host is killed: the others take the lowest remaining id as host.
migrate = Scenario("migrate")
migrate.start("host", "127.0.0.12", "--role", "host", "--seconds", "10", "--expect", "3")
migrate.wait_for_host()
migrate.start("one", "127.0.0.13", "--role", "join", "--seconds", "3.8")
migrate.start("two", "127.0.0.14", "--role", "join", "--seconds", "3.3", "--delay", "0.2")
time.sleep(1.5)
migrate.procs["host"].send_signal(signal.SIGKILL)

# 5. A game-sync check over three archives: one client changed a value, the other lacks an
#    archive and is sent a full snapshot.
sync = Scenario("sync")
sync.start("host", "127.0.0.15", "--role", "host", "--seconds", "3.0", "--expect", "3", "--sync-archives", "3",
           "--sync-at", "1.2", "--snapshot", "64")
sync.wait_for_host()
sync.start("changed", "127.0.0.16", "--role", "join", "--seconds", "2.8", "--sync-archives", "3",
           "--sync-change", "2", "--sync-at", "1.2")
sync.start("missing", "127.0.0.17", "--role", "join", "--seconds", "2.8", "--delay", "0.2", "--sync-archives",
           "3", "--sync-skip", "3", "--sync-at", "1.2")

# 6. The host is killed while the clients' checks wait for it: they start again on the new host.
resync = Scenario("resync")
resync.start("host", "127.0.0.18", "--role", "host", "--seconds", "10", "--expect", "3", "--sync-archives", "2")
resync.wait_for_host()
resync.start("one", "127.0.0.19", "--role", "join", "--seconds", "3.8", "--sync-archives", "2", "--sync-at", "1.0")
resync.start("two", "127.0.0.20", "--role", "join", "--seconds", "3.5", "--delay", "0.2", "--sync-archives", "2",
             "--sync-at", "1.0")
time.sleep(1.8)
resync.procs["host"].send_signal(signal.SIGKILL)

s = mesh.summaries()
if len(s) == 4:
    host, a, b, late = s["host"], s["a"], s["b"], s["late"]
    check(host["launched"] and a["launched"] and b["launched"], "mesh: launched together %r" % [host, a, b])
    check(len(host["peak"]) == 4 and len(late["peak"]) == 4, "mesh: everyone knows everyone %r" % s)
    check(all(all_registered(x) for x in (host, a, b, late)), "mesh: every player registered")
    check(a["local"] == 9 and 9 in late["peak"] and 9 in b["peak"] and "changed 1 9" in host["events"],
          "mesh: the slot change reached all %r" % s)
    check(late["snapshot"] == 1048576 and late["snapshot_intact"], "mesh: the late snapshot %r" % late)
    check(any(e.startswith("processed %d first" % late["local"]) for e in host["events"]),
          "mesh: the host heard the snapshot processed %r" % host["events"])
    check(not any(p["relayed"] for p in a["players"]), "mesh: direct links")
    check("NetSnapshot : m_snapShotDataSize=1048576" in mesh.log("host", "message"), "mesh: snapshot in the log")
    check("NetChangePlayerId(newID=9, oldID=" in mesh.log("host", "message"), "mesh: slot change in the log")
    check(" is in the session" in mesh.log("late", "connection"), "mesh: joins in the connection log")

s = kick.summaries()
if len(s) == 3:
    check(s["kicked"]["abandoned"] == 2, "kick: reason 2 %r" % s["kicked"])
    check(s["other"]["abandoned"] == 7, "kick: version mismatch kicked with 7 %r" % s["other"])
    check(s["host"]["abandoned"] is None, "kick: the host goes on")
    check("Kicking player 1, reason 2" in kick.log("host", "connection"), "kick: in the host's log")
    check("reason 7" in kick.log("host", "connection"), "kick: the mismatch in the host's log")

s = relay.summaries()
if len(s) == 3:
    one, two = s["one"], s["two"]
    check(one["local"] == 1 and two["local"] == 2, "relay: ids %r %r" % (one["local"], two["local"]))
    check(any(p["id"] == 2 and p["relayed"] for p in one["players"]), "relay: 1 reaches 2 through the host")
    check("2: hello from 2" in one["chats"] and "1: hello from 1" in two["chats"], "relay: chats %r %r" %
          (one["chats"], two["chats"]))
    check("Connection attempt to player 2 denied" in relay.log("one", "connection") or
          "Connection attempt to player 1 denied" in relay.log("two", "connection"), "relay: the denial is logged")

s = migrate.summaries()
if len(s) == 2:
    one, two = s["one"], s["two"]
    check(one["host"] == 1 and two["host"] == 1, "migrate: host 1 on both %r %r" % (one["host"], two["host"]))
    check("host 1 0" in one["events"] and "host 1 0" in two["events"], "migrate: the change was reported")
    check(ids(two) == [1, 2], "migrate: the two go on together %r" % two)
    check("Host migrated to player 1" in migrate.log("two", "connection"), "migrate: in the log")
else:
    failures.append("migrate: summaries %r" % sorted(s))

s = sync.summaries()
if len(s) == 3:
    host, changed, missing = s["host"], s["changed"], s["missing"]
    check("sync complete" in host["events"] and "sync complete" in changed["events"] and
          "sync complete" in missing["events"], "sync: the check completed everywhere %r" % s)
    check(changed["values"]["2"] == 20, "sync: the changed value is the host's again %r" % changed["values"])
    check("AutoArchive out of sync (delta data mismatch) Syncing data... AutoArchive=FFixture 2-0-0" in
          sync.log("changed", "message"), "sync: the repair is logged")
    check("AutoArchive out of sync (doesn't exist on client) Requesting full snapshot. AutoArchive=FFixture 3-0-0"
          in sync.log("missing", "message"), "sync: the missing archive asks for a full snapshot")
    check(missing["snapshot"] == 64, "sync: the full snapshot arrived %r" % missing)
    check("AutoArchive out of sync (data hash mismatch) Player=" in sync.log("host", "message"),
          "sync: the host saw the mismatch")
else:
    failures.append("sync: summaries %r" % sorted(s))

s = resync.summaries()
if len(s) == 2:
    for label in ("one", "two"):
        check("sync complete" in s[label]["events"], "resync: %s completed %r" % (label, s[label]["events"]))
        check("Restarting GameSyncCheck because we host migrated in the middle of a sync." in
              resync.log(label, "message"), "resync: %s restarted" % label)
else:
    failures.append("resync: summaries %r" % sorted(s))

for failure in failures:
    print("FAILED:", failure)
sys.exit(1 if failures else 0)
