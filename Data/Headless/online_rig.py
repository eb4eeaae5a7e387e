#!/usr/bin/env python3
"""The loopback service of scripts/online-loopback.

  online_rig.py script <port> <file>   writes the rig's canned answers: discovery points every
                                       service back at the rig on that port
  online_rig.py check <log.jsonl> <logs folder> <online folder> <client.mzq>
                                       prints one line per check, exit code 0 when all pass
  online_rig.py hostile <port> <file> <class> <discovery|service> <plain port> <self-signed port>
                                       the same answers, one service (the discovery, or the
                                       telemetry batches after sign-on) answering with the class
  online_rig.py hostile-group <port> <file> <plain port> <self-signed port>
                                       several classes at once, each at a service of its own
  online_rig.py hostile-check <log.jsonl> <logs folder> <class> <discovery|service|group> [<sound log> <sound s> <s>]
                                       the lines naming each hostile service and class, the
                                       redirects not followed, nothing sent after a certificate
                                       failure, no flood of lines or requests
  online_rig.py gone-check <log.jsonl> <logs folder>
                                       a run whose service went away after sign-on: the
                                       SDK's failures counted to its limit, the SDK offline,
                                       the program told, the run played on and passed
"""
import json
import os
import re
import stat
import subprocess
import sys

DISCOVERY_ID = "0123456789abcdef0123456789abcde1"
# What the rig hands out: none of it may appear in a log or in the client file.
APP_TOKEN = "a0" * 16
APP_REFRESH = "a1" * 16
PLAYER_TOKEN = "b0" * 16
PLAYER_REFRESH = "b1" * 16
SESSION_ID = "5e" * 16
SESSION_TOKEN = "c0" * 16
SESSION_REFRESH = "c1" * 16
PLAYER_ID = "7a" * 16
SECRETS = [APP_TOKEN, APP_REFRESH, PLAYER_TOKEN, PLAYER_REFRESH, SESSION_ID, SESSION_TOKEN, SESSION_REFRESH]
STAT_GROUP = "5a" * 16
# The event definition id of "DeviceInfo" in the rig's telemetry configuration.
DEVICE_INFO_DEF = "00" * 16
SERVICES = ["singlesignon", "sessions", "telemetry", "content", "news", "stats", "players", "storage", "apps"]


def ok(result, header=None):
    head = {"code": 0}
    head.update(header or {})
    return {"json": {"header": head, "result": result}}


def answers(port, hosts=None):
    host = "localhost:%d" % port
    hosts = hosts or {}
    services = [{"serviceName": name,
                 "serviceInstances": [{"protocol": "https", "host": hosts.get(name, host), "baseUri": "/" + name}]}
                for name in SERVICES]
    discovery = ok({
        # Statistics flush at each value (no flood control), so no check waits on a period.
        "clientConfigSettings": {"portvaneSleepDuration": 1, "portvaneConnectTimeout": 5, "logLevel": 0,
                                 "statsFlushSettingsUseFloodControl": False},
        "authorization": {"accessToken": APP_TOKEN, "expiresIn": 3600, "refreshToken": APP_REFRESH,
                          "refreshExpiresIn": 7200},
        "services": services})
    logon = ok({"tokenType": "bearer", "accessToken": PLAYER_TOKEN, "expiresIn": 3600,
                "refreshToken": PLAYER_REFRESH, "refreshExpiresIn": 7200, "sessionId": SESSION_ID,
                "playerId": PLAYER_ID, "accountType": 2, "platformType": 3, "onlineStoreType": 1,
                "onlineServicePlatform": 2})
    # The first logon is asked for the legal documents, the retry carries the answers.
    legal_docs = [{"context": "d1" * 16, "type": 1, "totalSize": 100, "title": "Terms", "mustRead": False},
                  {"context": "d2" * 16, "type": 2, "totalSize": 100, "title": "Privacy", "mustRead": False}]
    asked = {"json": {"header": {"code": 1000, "detailedCode": -3001}, "result": {"legalDocs": legal_docs}}}
    # Telemetry: the SDK's own events, sent as soon as one is queued; DeviceInfo's screen width
    # feeds a statistic, whose group flushes at each value.
    definitions = [{"name": name, "eventDefId": "%02d" % index * 16, "priority": 1}
                   for index, name in enumerate(["DeviceInfo", "EventStatistics", "NetStatistics",
                                                 "ServiceDiscovery", "InvalidEmailAccountEntered"])]
    # The SDK's event statistics (queued each second) feed a statistic of the rig's group.
    definitions[1]["reportStats"] = [{"statGroupId": STAT_GROUP, "fields": [
        {"fromTelemetry": "totalEvents", "toStats": "events"}]}]
    telemetry = {"json": {"header": {"code": 0}, "result": [{
        "configDefId": "cf" * 16, "name": "app", "type": "business", "serverTime": 1000,
        "properties": {"shouldFlushAtQueueSize": True, "flushAtQueueSize": 1, "periodicEventIntervalSeconds": 1.0},
        "eventDefGroups": [{"eventDefGroupId": "9a" * 16, "status": 0, "version": 1, "eventDefs": definitions}]}]}}
    stats = ok({"statGroups": [{"statGroupId": STAT_GROUP, "statGroupName": "device", "version": 1,
                                "props": {"flushOnCount": 1}, "values": [
                                    {"name": "events", "operation": "sum", "numericType": "long",
                                     "defaultValue": 0, "localValue": 0, "serverValue": 0, "isDirty": False,
                                     "isReset": False}]}]})
    news = ok({"configs": [{"configId": "news-1", "name": "front", "refreshIntervalSeconds": 3600}]})
    return {
        "/portvane/1": discovery,
        "/singlesignon#auths.logon": [asked, logon],
        "/sessions#sessions.start": ok({"sessionId": SESSION_ID, "sessionType": "SOLO", "tokenType": "bearer", "accessToken": SESSION_TOKEN,
                                        "expiresIn": 3600, "refreshToken": SESSION_REFRESH,
                                        "refreshExpiresIn": 7200, "newSession": True}),
        "/telemetry#telemetry.configs.generate": telemetry,
        "/telemetry": {"batch": {}},
        "/sessions#sessions.stop": ok({"success": True, "membersRevoked": False, "membersUpdated": False}),
        "/stats#stats.configs.generate": stats,
        "/stats": {"stats": {}},
        "/news#news.configs.generate": news,
    }


def write_script(port, path):
    with open(path, "w") as out:
        json.dump(answers(port), out, indent=1)


# The hostile classes: the reply, and the words a log line names the class by (any of them).
# A stall outlives the run; the shut-down stops it, so either its time-out or the stop is named.
def hostile_reply(name, sound, plain_port):
    nested = "[" * 100000 + "]" * 100000
    return {
        "truncated": ({"json": {"header": {"code": 0}, "result": {"pad": "x" * 200}}, "cut_after": 40},
                      ["transfer closed"]),
        "huge": ({"generate": 20 * 1024 * 1024}, ["byte limit", "Failure writing output"]),
        "nested": ({"body": '{"header": {"code": 0}, "result": ' + nested + "}"}, ["Invalid Json Data"]),
        "wrong-typed": ({"json": {"header": {"code": "0"}, "result": {"services": "none"}}},
                        ["wrong type", "Invalid response"]),
        "stall": ({"json": sound.get("json", {}), "stall_ms": 600000}, ["timed out", "stopped by the shut-down"]),
        "unavailable": ({"status": 503, "json": {}, "headers": {"Retry-After": "0"}}, ["HTTP_ERROR: 503"]),
        "redirect-loop": ({"status": 301, "json": {}, "headers": {"Location": "/again"}}, ["HTTP_ERROR: 301"]),
        "redirect-away": ({"status": 302, "json": {},
                           "headers": {"Location": "http://127.0.0.1:%d/elsewhere" % plain_port}},
                          ["HTTP_ERROR: 302"]),
        "huge-headers": ({"raw": ["HTTP/1.1 200 OK\r\nX-Long: ", {"fill": 1048576}, "\r\nContent-Length: 2\r\n\r\n{}"]},
                         ["Rest API Error"]),
        "not-http": ({"raw": "NONSENSE\r\n\r\n"}, ["Rest API Error"]),
        "self-signed": (None, ["SSL certificate problem"]),
    }[name]


HOSTILE = ["truncated", "huge", "nested", "wrong-typed", "stall", "unavailable", "redirect-loop", "redirect-away",
           "huge-headers", "not-http", "self-signed"]
# The services of the grouped run: each answers with one class (its path, its class). Three
# failed transfers put the SDK offline (its heartbeat failure count), so the run holds two
# before the last one: the session's stop at shut-down stalls, and the shut-down stops it.
GROUP = [("/news#news.configs.generate", "truncated"), ("/stats", "wrong-typed"),
         ("/sessions#sessions.stop", "stall")]


def hostile_script(port, path, name, where, plain_port, untrusted_port):
    """The sound answers with one service answering with the class. At the discovery the
    bootstrap path answers it (a certificate failure comes from the bootstrap URL naming the
    self-signed listener); at a service the telemetry batches do."""
    hosts = {"telemetry": "localhost:%d" % untrusted_port} if (name, where) == ("self-signed", "service") else {}
    script = answers(port, hosts)
    key = "/portvane/1" if where == "discovery" else "/telemetry"
    reply, _ = hostile_reply(name, script[key], plain_port)
    if reply is not None:
        script[key] = reply
    with open(path, "w") as out:
        json.dump(script, out, indent=1)


def group_script(port, path, plain_port):
    script = answers(port)
    for key, name in GROUP:
        script[key] = hostile_reply(name, script.get(key, {}), plain_port)[0]
    with open(path, "w") as out:
        json.dump(script, out, indent=1)


def log_entries(log_path):
    """Every record of the rig's request log."""
    found = []
    with open(log_path) as log:
        for line in log:
            try:
                found.append(json.loads(line))
            except ValueError:
                continue
    return found


def requests_of(log_path):
    return [entry for entry in log_entries(log_path) if entry.get("event") == "request"]


def hostile_check(log_path, logs, name, where, sound_log=None, sound_wall=0.0, wall=0.0):
    """One line per check; true when all pass. With the sound run's request log and both wall
    times, the requests to a failing service are held to the sound run's rate of that path:
    whatever the service says (a Retry-After of 0 included), the SDK keeps its own schedule,
    which sends a failed batch once more at once."""
    results = []

    def row(title, passed, detail=""):
        results.append(passed)
        print("%s: %s%s" % (title, "PASS" if passed else "FAIL", " (" + detail + ")" if detail and not passed else ""))

    lines = []
    for log_name in ("tamberC.log", "OmbrelLive.log"):
        log_file = os.path.join(logs, log_name)
        if os.path.isfile(log_file):
            lines += open(log_file, errors="replace").read().splitlines()
    entries = log_entries(log_path)
    pairs = GROUP if where == "group" else [("/portvane/1" if where == "discovery" else "/telemetry", name)]
    for key, each in pairs:
        path = key.split("#")[0]
        words = hostile_reply(each, {}, 0)[1]
        named = [line for line in lines if path + ")" in line and any(word in line for word in words)]
        row("%s at %s named in the log" % (each, path), bool(named), "no line names %s and %s" % (path, words[0]))
        sent = [entry for entry in entries if entry.get("event") == "request" and entry.get("path") == path]
        # No flood: at most two lines of the class per request sent, and a few for the attempts
        # of a service never reached (a certificate failure sends nothing).
        row("%s at %s: no flood of lines" % (each, path), len(named) <= 2 * len(sent) + 20,
            "%d lines for %d requests" % (len(named), len(sent)))
        bound = 60
        if sound_log and sound_wall > 0 and wall > 0:
            sound = [entry for entry in requests_of(sound_log) if entry.get("path") == path]
            bound = max(bound, int(2 * len(sound) * wall / sound_wall) + 10)
        row("%s at %s: no burst of requests" % (each, path), len(sent) <= bound,
            "%d requests, at most %d" % (len(sent), bound))
    redirected = [entry for entry in entries if entry.get("listener") == "plain" or entry.get("path") in ("/again",)]
    row("No redirect followed", not redirected, "%d requests followed one" % len(redirected))
    untrusted = [entry for entry in entries if entry.get("listener") == "untrusted" and entry.get("event") == "request"]
    row("Nothing sent after a certificate failure", not untrusted, "%d requests" % len(untrusted))
    return all(results)


# How a failed transfer to a service that went away reads (libcurl's words).
GONE_WORDS = ["Couldn't connect to server", "Connection refused", "Connection reset by peer"]


def gone_check(log_path, logs):
    """One line per check; true when all pass. The rig was stopped once the run had signed on."""
    results = []

    def row(title, passed, detail=""):
        results.append(passed)
        print("%s: %s%s" % (title, "PASS" if passed else "FAIL", " (" + detail + ")" if detail and not passed else ""))

    def lines_of(name):
        path = os.path.join(logs, name)
        return open(path, errors="replace").read().splitlines() if os.path.isfile(path) else []

    actions = [action for _, action, _ in requests(log_path)]
    row("Session started before the service went", "sessions.start" in actions, "no sessions.start")
    tamber = lines_of("tamberC.log")
    counts = [(at, int(match.group(1)), int(match.group(2))) for at, line in enumerate(tamber)
              for match in [re.search(r"Heartbeat Failed Count: (\d+) of (\d+)", line)] if match]
    # The count that went offline, and the run of counts that led to it (1, 2, ..., the limit).
    limit_at = next((at for at, count, limit in counts if count >= limit), None)
    row("Heartbeat failures counted to the limit", limit_at is not None,
        "counts %s" % [(count, limit) for _, count, limit in counts][:6])
    if limit_at is None:
        return False
    before = [count for at, count, _ in counts if at <= limit_at]
    led = before[-before[-1]:] if before[-1] > 0 else []
    row("Each failure counted once", led == list(range(1, before[-1] + 1)), "counts %s" % before[-6:])
    failures = [line for line in tamber[:limit_at] if "Rest API Error" in line and any(word in line for word in GONE_WORDS)]
    row("The failures name the service gone", bool(failures), "no transfer failed to reach it")
    offline = next((at for at in range(limit_at, len(tamber)) if "Portvane is OFFLINE" in tamber[at]), None)
    row("SDK offline after its failures", offline is not None, "no \"Portvane is OFFLINE\" after the limit")
    # Offline, the SDK waits for its discovery: a failed attempt now and then, no flood.
    later = [line for line in tamber[offline or len(tamber):] if "Rest API Error" in line]
    row("No flood of failures while offline", len(later) <= 20, "%d failed transfers" % len(later))
    changes = [line for line in lines_of("OmbrelLive.log") if "Tamber has become" in line]
    row("The program saw the SDK go offline", bool(changes) and changes[-1].endswith("disconnected"),
        changes[-1] if changes else "no connection line")
    automation = lines_of("Automation.log")
    went = next((at for at, line in enumerate(automation) if "the account service went offline after" in line), None)
    passed = next((at for at, line in enumerate(automation) if re.search(r"(Online|Test complete): PASS", line)), None)
    row("The run played on and passed", went is not None and passed is not None and passed >= went,
        "went offline at line %s, PASS at line %s" % (went, passed))
    return all(results)


def requests(log_path):
    found = []
    for entry in requests_of(log_path):
        body = entry.get("body") or ""
        try:
            action = json.loads(body).get("header", {}).get("action", "")
        except (ValueError, AttributeError):
            action = ""
        found.append((entry.get("path", ""), action, body))
    return found


def device_info_sent(log_path):
    """Whether a telemetry batch the rig received holds the SDK's "DeviceInfo" event."""
    checker = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Libs", "Tamber", "Tests",
                           "Fixtures", "batch_check.py")
    listed = subprocess.run([sys.executable, checker, log_path, "/telemetry", "list"], capture_output=True, text=True)
    return listed.returncode == 0 and (":%s:" % DEVICE_INFO_DEF) in listed.stdout


def private(path):
    return os.path.isfile(path) and stat.S_IMODE(os.stat(path).st_mode) == 0o600


def check(log_path, logs, online, client_file):
    """One line per check; true when all pass."""
    sent = requests(log_path)
    actions = [action for _, action, _ in sent]
    results = []

    def row(name, passed, detail=""):
        results.append(passed)
        print("%s: %s%s" % (name, "PASS" if passed else "FAIL", " (" + detail + ")" if detail and not passed else ""))

    row("Discovery", "configs.generate" in actions and sent and sent[0][0] == "/portvane/1",
        "no configs.generate to the bootstrap URL first")
    row("Sign-on strings", "strings.get" in actions)
    row("Languages", "languages.get" in actions)
    row("Telemetry configuration", "telemetry.configs.generate" in actions)
    row("News configuration", "news.configs.generate" in actions)
    row("Statistics configuration", "stats.configs.generate" in actions)
    row("Logon", "auths.logon" in actions)
    logons = [body for _, action, body in sent if action == "auths.logon"]
    row("Legal documents accepted", any('"accepted":true' in body.replace(" ", "") for body in logons),
        "no logon sent the legal documents' acceptance")
    row("Session start", "sessions.start" in actions)
    row("Statistics flush", "stats.values.set" in actions)
    row("Telemetry batch with DeviceInfo", device_info_sent(log_path), "batch_check.py found none")
    # The program's render size, through the bridge's device-info callback.
    widths = [int(width) for _, _, body in sent for width in re.findall(r'screenResX\\*":(\d+)', body)]
    row("Device report names the render size", any(width > 0 for width in widths), "screenResX %s" % widths[:3])
    ombrel = os.path.join(logs, "OmbrelLive.log")
    text = open(ombrel, errors="replace").read() if os.path.isfile(ombrel) else ""
    row("Tamber connected", "Tamber has become connected" in text, ombrel)
    row("Login status", "LoginStatusNotify: [type=PlatformLogin, Successful" in text, ombrel)
    tamber_log = os.path.join(logs, "tamberC.log")
    row("tamberC.log 0600", private(tamber_log), tamber_log)
    files = [os.path.join(online, name) for name in sorted(os.listdir(online))] if os.path.isdir(online) else []
    loose = [path for path in files if os.path.isfile(path) and not private(path)]
    row("Online folder files 0600", bool(files) and not loose, ", ".join(loose) or "no files")
    leaks = []
    for folder in (logs,):
        for root, _, names in os.walk(folder):
            for name in names:
                path = os.path.join(root, name)
                content = open(path, errors="replace").read()
                leaks += ["%s in %s" % (secret[:6], path) for secret in SECRETS if secret in content]
    if os.path.isfile(client_file):
        content = open(client_file, errors="replace").read()
        leaks += ["%s in %s" % (secret[:6], client_file) for secret in SECRETS if secret in content]
    row("No token or session id stored or logged", not leaks, "; ".join(leaks))
    return all(results)


def main(argv):
    if len(argv) == 4 and argv[1] == "script":
        write_script(int(argv[2]), argv[3])
        return 0
    if len(argv) == 6 and argv[1] == "check":
        return 0 if check(*argv[2:6]) else 2
    if len(argv) == 8 and argv[1] == "hostile":
        hostile_script(int(argv[2]), argv[3], argv[4], argv[5], int(argv[6]), int(argv[7]))
        return 0
    if len(argv) == 6 and argv[1] == "hostile-group":
        group_script(int(argv[2]), argv[3], int(argv[4]))
        return 0
    if len(argv) == 6 and argv[1] == "hostile-check":
        return 0 if hostile_check(*argv[2:6]) else 2
    if len(argv) == 4 and argv[1] == "gone-check":
        return 0 if gone_check(argv[2], argv[3]) else 2
    if len(argv) == 9 and argv[1] == "hostile-check":
        return 0 if hostile_check(*argv[2:7], float(argv[7]), float(argv[8])) else 2
    print(__doc__)
    return 3


if __name__ == "__main__":
    sys.exit(main(sys.argv))
