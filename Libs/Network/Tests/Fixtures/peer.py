# Loopback peer for the socket tests. Servers print their port first; every mode prints a
# result line at the end. Everything gives up after 10 s so a failing test cannot hang.
import socket
import struct
import sys
import time

mode = sys.argv[1]


def out(text):
    print(text, flush=True)


def serve():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    listener.settimeout(10)
    out(listener.getsockname()[1])
    conn, _ = listener.accept()
    conn.settimeout(10)
    listener.close()
    return conn


def drain(conn):
    total = 0
    while True:
        data = conn.recv(65536)
        if not data:
            return total
        total += len(data)


if mode == "echo":
    conn = serve()
    total = 0
    while True:
        data = conn.recv(65536)
        if not data:
            break
        conn.sendall(data)
        total += len(data)
    conn.close()
    out("echoed %d" % total)
elif mode == "count":
    conn = serve()
    out("received %d" % drain(conn))
elif mode == "send":
    conn = serve()
    conn.sendall(b"s" * int(sys.argv[2]))
    drain(conn)
    out("sent")
elif mode == "close":
    conn = serve()
    conn.close()
    out("closed")
elif mode == "reset":
    conn = serve()
    time.sleep(0.3)
    conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    conn.close()
    out("reset")
elif mode == "client":
    conn = socket.create_connection(("127.0.0.1", int(sys.argv[2])), timeout=10)
    conn.sendall(b"hello")
    got = b""
    while True:
        data = conn.recv(65536)
        if not data:
            break
        got += data
    out("got " + got.decode())
elif mode == "urls":
    from urllib.parse import urlsplit
    for text in sys.argv[2:]:
        u = urlsplit(text)
        parts = [u.scheme, u.username or "", u.password or "", u.hostname or "", str(u.port or ""),
                 u.path, u.query, u.fragment]
        out("|".join(parts))
