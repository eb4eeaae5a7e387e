#!/usr/bin/env python3
"""The loopback service of scripts/online-loopback.

  online_rig.py script <port> <file>   writes the rig's canned answers: discovery points every
                                       service back at the rig on that port
  online_rig.py check <log.jsonl> <logs folder> <online folder> <client.mzq>
                                       prints one line per check, exit code 0 when all pass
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


def answers(port):
    host = "localhost:%d" % port
    services = [{"serviceName": name,
                 "serviceInstances": [{"protocol": "https", "host": host, "baseUri": "/" + name}]}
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


def requests(log_path):
    found = []
    with open(log_path) as log:
        for line in log:
            try:
                entry = json.loads(line)
            except ValueError:
                continue
            if entry.get("event") == "request":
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
    print(__doc__)
    return 3


if __name__ == "__main__":
    sys.exit(main(sys.argv))
