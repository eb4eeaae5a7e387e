#!/usr/bin/env python3
"""Internet games over the store, several processes on one machine.

store_scenarios.py <store_lobby_service> <netlace_store_peer> <work folder> lobby|server|hostile

Starts the lobby service tool, then two store users: host A creates a lobby with its
metadata; joiner B lists it, sees "MapName" and the player count and joins by handle; a
second joiner C joins by the lobby id as an invitation would; then A is killed and B, the
lobby owner after A, takes the host. A dedicated game server accepts the ticket of a client
that joined it from the server list and refuses a made-up one. A last scenario runs a joiner against a fake service
that sends truncated, oversized and ill-typed lines and then vanishes. Exits 0 when every
check holds, printing what failed otherwise.
"""
import json
import os
import socket
import subprocess
import sys
import threading
import time

SERVICE, PEER, WORK, SCENARIO = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
failures = []


def check(what, condition, detail=""):
    if not condition:
        failures.append(f"{what}: {detail}")


def start_service():
    service = subprocess.Popen([SERVICE, "0"], stdout=subprocess.PIPE, text=True)
    line = service.stdout.readline().split()
    if len(line) != 2 or line[0] != "listening":
        service.kill()
        raise SystemExit(f"store_lobby_service did not start: {line}")
    return service, line[1]


def peer(name, user, port, *arguments):
    logs = os.path.join(WORK, name)
    env = dict(os.environ, AUREVANT_STORE_SERVICE=port, AUREVANT_STORE_USER=user,
               AUREVANT_NET_BIND="127.0.0.1", AUREVANT_NET_TIMEOUT_MS="600")
    return subprocess.Popen([PEER, "--logs", logs, *arguments], stdout=subprocess.PIPE, text=True, env=env)


def summary(process, timeout=30):
    out, _ = process.communicate(timeout=timeout)
    try:
        return json.loads(out.strip().splitlines()[-1])
    except (ValueError, IndexError):
        return {"unreadable": out}


def wait_file(path, seconds):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if os.path.exists(path):
            with open(path) as handle:
                return handle.read().strip()
        time.sleep(0.02)
    return None


def log_text(name):
    try:
        with open(os.path.join(WORK, name, "net_connection_debug.log"), encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def lobby_game():
    service, port = start_service()
    try:
        lobby_file = os.path.join(WORK, "lobby.txt")
        ready_b = os.path.join(WORK, "ready_b.txt")
        ready_c = os.path.join(WORK, "ready_c.txt")
        host = peer("A", "Alder:1001", port, "--role", "host", "--seconds", "8", "--game", "Store game",
                    "--map", "Pangaea", "--lobby-file", lobby_file)
        lobby = wait_file(lobby_file, 5)
        check("A created a lobby", lobby is not None and lobby != "0", lobby)
        joiner = peer("B", "Birch:2002", port, "--role", "join", "--seconds", "4.5", "--game", "Store game",
                      "--ready-file", ready_b)
        check("B registered with A", wait_file(ready_b, 6) == "ready")
        invited = peer("C", "Cedar:3003", port, "--role", "join", "--seconds", "4", "--lobby", lobby or "0",
                       "--ready-file", ready_c)
        check("C registered by the lobby id", wait_file(ready_c, 6) == "ready")
        time.sleep(0.3)
        host.kill()  # A goes away without a word
        host.wait()
        b = summary(joiner)
        c = summary(invited)
        check("B saw the metadata", b.get("seen_map") == "Pangaea" and b.get("seen_players", 0) >= 1, b)
        check("B over the store transport", b.get("transport") == 2, b)
        check("C over the store transport", c.get("transport") == 2, c)
        check("B entered the lobby", b.get("rooms") == [1], b)
        check("C entered the lobby", c.get("rooms") == [1], c)
        check("A, B and C in one session", b.get("peak_players") == 3 and c.get("peak_players") == 3, (b, c))
        check("B took the host", b.get("host") == b.get("local") and b.get("local", -1) >= 0, b)
        check("C follows B", f"host {b.get('local')} 0" in c.get("events", []), c)
        check("B owns the lobby after A", b.get("owner_is_me") is True, b)
        log_c = log_text("C")
        check("A listed B to C by its store id",
              f"Connecting to player {b.get('local')} by SteamID = 2002:1:1" in log_c, log_c[-2000:])
        check("A listed no peer addresses to C", "(private " not in log_c, log_c[-2000:])
        log_b = log_text("B")
        check("B checked the lobby owner", "Checking Steam lobby migration, lobby owner is (Birch) [2002]" in log_b,
              log_b[-2000:])
        check("B, owner and host, keeps the lobby", "I am also the host (Birch) [2002]" in log_b, log_b[-2000:])
        check("B never handed the lobby to the other joiner", "Setting the lobby owner from me to Cedar" not in log_b,
              log_b[-2000:])
    finally:
        service.kill()
        service.wait()


def admin(port, request):
    with socket.create_connection(("127.0.0.1", int(port)), timeout=5) as connection:
        connection.sendall((json.dumps(dict(request, id=1)) + "\n").encode())
        data = b""
        while b"\n" not in data:
            data += connection.recv(4096)
    return json.loads(data.split(b"\n")[0])


def game_server():
    service, port = start_service()
    try:
        server_id = 5005 | (1 << 32) | (3 << 52) | (1 << 56)  # account 5005, a game server
        added = admin(port, {"op": "add_server", "lists": [0], "server": {
            "ip": 0x7F000001, "port": 27015, "query_port": 27016, "steam_id": server_id, "name": "Dedicated",
            "map": "Pangaea", "players": 0, "max_players": 8, "app": 1}})
        check("the server is listed", added.get("ok") is True, added)
        server = peer("S", "Dedicated:5005", port, "--role", "server", "--seconds", "4")
        time.sleep(0.5)
        ready_b = os.path.join(WORK, "ready_sb.txt")
        honest = peer("B", "Birch:2002", port, "--role", "join", "--seconds", "2.5", "--server", "Dedicated",
                      "--ready-file", ready_b)
        forger = peer("F", "Fir:6006", port, "--role", "join", "--seconds", "2.5", "--server", "Dedicated",
                      "--forge")
        b = summary(honest)
        f = summary(forger)
        s = summary(server)
        check("B joined the server", b.get("peak_players", 0) >= 2 and b.get("transport") == 2, b)
        check("the server checked one good ticket per client", s.get("validated") == 2, s)
        server_log = log_text("S")
        check("the made-up ticket is refused",
              "STEAM: Server authentication session with SteamID = 6006:1:1 failed (1)" in server_log,
              server_log[-2000:])
        check("B's ticket is not refused", "SteamID = 2002:1:1 failed" not in server_log, server_log[-2000:])
        forger_log = log_text("F")
        check("the forger hears the refusal", "The game server refused our authentication (1)" in forger_log,
              forger_log[-2000:])
        check("the forger's link is closed", "Connection 1 closed" in forger_log, forger_log[-2000:])
        check("B's ticket is accepted", "refused our authentication" not in log_text("B"), log_text("B")[-2000:])
    finally:
        service.kill()
        service.wait()


class HostileService(threading.Thread):
    """Greets, then answers each request with the next bad line, then vanishes."""

    LINES = ['{"re": %d, "lobbies": [1, 2', '{"re": %d, "lobbies": "many"}\n', "x" * (70 * 1024) + "\n"]

    def __init__(self, which):
        super().__init__(daemon=True)
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(1)
        self.port = str(self.listener.getsockname()[1])
        self.which = which

    def run(self):
        self.listener.settimeout(10)
        try:
            connection, _ = self.listener.accept()
        except OSError:
            return
        with connection:
            data = b""
            while b"\n" not in data:
                chunk = connection.recv(4096)
                if not chunk:
                    return
                data += chunk
            hello = json.loads(data.split(b"\n")[0])
            connection.sendall(json.dumps({"re": hello["id"], "ok": True}).encode() + b"\n")
            connection.settimeout(5)
            data = data.split(b"\n", 1)[1]
            try:
                while b"\n" not in data:
                    data += connection.recv(4096)
            except OSError:
                return
            request = json.loads(data.split(b"\n")[0])
            line = self.LINES[self.which]
            connection.sendall((line % request["id"] if "%d" in line else line).encode())
            time.sleep(0.2)
        self.listener.close()


def hostile_services():
    expectations = ["the connection closed", "an answer of the wrong shape", "a line above 64 KiB"]
    runs = []
    for which in range(len(expectations)):
        fake = HostileService(which)
        fake.start()
        name = f"hostile{which}"
        runs.append((fake, name, peer(name, "Birch:2002", fake.port, "--role", "join", "--seconds", "1.5",
                                      "--game", "Store game")))
    started = time.time()
    for (fake, name, joiner), expected in zip(runs, expectations):
        result = summary(joiner, timeout=20)
        fake.join(5)
        text = log_text(name)
        check(f"{name}: no crash", "unreadable" not in result, result)
        check(f"{name}: ends in time", time.time() - started < 10)
        check(f"{name}: the list failed and completed",
              "OnLobbyMatchListCallback FAILED! pSteamMatchmaking(0) bIOFailure(1)" in text, text[-1500:])
        check(f"{name}: one clear log line", text.count("STORE: Lost the lobby service: " + expected) == 1, text[-1500:])


if SCENARIO == "lobby":
    lobby_game()
elif SCENARIO == "server":
    game_server()
else:
    hostile_services()
if failures:
    print("\n".join(failures))
    sys.exit(1)
print("store scenarios passed")
