"""Loopback peer of the socket tests: listens on 127.0.0.1 port 0, prints the port, accepts one
connection and plays its steps in order. Steps:
  echo           send back everything until the client closes
  drain          read until the client closes, then print the count and SHA-256 of the bytes
  noread         keep the connection open, reading nothing, until the client closes
  send:HEX       send these bytes
  sendn:N        send N bytes of the counting pattern (byte i is i % 251) at once
  sendpart:N     as sendn, and close when part of the bytes could be sent (stops mid-stream)
  read:N         read N bytes
  sleep:MS       wait
  close          close the connection
  reset          close with SO_LINGER 0 (the client sees a reset)
With connect:PORT first, it connects to that loopback port instead of listening.
Every wait is bounded: the peer gives up after five seconds.
"""
import hashlib
import select
import socket
import struct
import sys
import time


def pattern(count):
    return bytes(i % 251 for i in range(count))


def read_until_close(conn, keep):
    total, digest = 0, hashlib.sha256()
    while True:
        try:
            data = conn.recv(65536)
        except (ConnectionResetError, socket.timeout):
            break
        if not data:
            break
        total += len(data)
        if keep:
            digest.update(data)
        yield data
    if keep:
        print(f"drained {total} {digest.hexdigest()}", flush=True)


def main():
    steps = sys.argv[1:]
    if steps and steps[0].startswith("connect:"):
        # The client side: connect to our listener, then play the steps.
        port = int(steps.pop(0).partition(":")[2])
        print(port, flush=True)
        conn = socket.create_connection(("127.0.0.1", port), timeout=5)
        play(conn, steps)
        return
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    if "noread" in steps:
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    listener.settimeout(5)
    print(listener.getsockname()[1], flush=True)
    conn, _ = listener.accept()
    play(conn, steps)


def play(conn, steps):
    conn.settimeout(5)
    for step in steps:
        name, _, argument = step.partition(":")
        if name == "echo":
            for data in read_until_close(conn, False):
                conn.sendall(data)
        elif name == "drain":
            for _ in read_until_close(conn, True):
                pass
        elif name == "noread":
            # Unread bytes hide a close from recv; poll sees it.
            watcher = select.poll()
            watcher.register(conn, select.POLLRDHUP | select.POLLERR | select.POLLHUP)
            watcher.poll(5000)
        elif name == "send":
            conn.sendall(bytes.fromhex(argument))
        elif name == "sendn":
            conn.sendall(pattern(int(argument)))
        elif name == "read":
            wanted = int(argument)
            while wanted > 0:
                data = conn.recv(wanted)
                if not data:
                    break
                wanted -= len(data)
        elif name == "sleep":
            time.sleep(int(argument) / 1000.0)
        elif name == "close":
            conn.close()
        elif name == "reset":
            conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            conn.close()
    try:
        conn.close()
    except OSError:
        pass
    print("done", flush=True)


if __name__ == "__main__":
    main()
