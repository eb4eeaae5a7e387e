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
PLAYER_ID = "7a" * 16
SECRETS = [APP_TOKEN, APP_REFRESH, PLAYER_TOKEN, PLAYER_REFRESH, SESSION_ID]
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
        "clientConfigSettings": {"portvaneSleepDuration": 1, "portvaneConnectTimeout": 5, "logLevel": 0},
        "authorization": {"accessToken": APP_TOKEN, "expiresIn": 3600, "refreshToken": APP_REFRESH,
                          "refreshExpiresIn": 7200},
        "services": services})
    logon = ok({"tokenType": "bearer", "accessToken": PLAYER_TOKEN, "expiresIn": 3600,
                "refreshToken": PLAYER_REFRESH, "refreshExpiresIn": 7200, "sessionId": SESSION_ID,
                "playerId": PLAYER_ID, "accountType": 2, "platformType": 3, "onlineStoreType": 1,
                "onlineServicePlatform": 2})
    return {
        "/portvane/1": discovery,
        "/singlesignon#auths.logon": logon,
        "/sessions#sessions.start": ok({"sessionId": SESSION_ID, "sessionType": "game", "newSession": True,
                                        "newMember": True}),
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


def main(argv):
    if len(argv) == 4 and argv[1] == "script":
        write_script(int(argv[2]), argv[3])
        return 0
    print(__doc__)
    return 3


if __name__ == "__main__":
    sys.exit(main(sys.argv))
