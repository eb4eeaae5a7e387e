#!/usr/bin/env python3
"""A client of the two remote-tool listeners, framing every message as
<u32 length><i32 tag><payload>.

Usage: tuner_client.py TUNER_PORT KITVAULT_PORT HASH_FILE
The host serves the tuner with states "Main State", "Alpha", "Beta" and one tracker "Speed".
Writes the hot-load hashes it expects to HASH_FILE.
       tuner_client.py program
Asks the running program on the fixed ports. Exit 0 when every case matched."""
import socket
import struct
import sys
import time

FAILURES = []


def frame(tag, payload, length=None):
    return struct.pack("<Ii", len(payload) if length is None else length, tag) + payload


class Client:
    def __init__(self, port, wait=5):
        end = time.time() + wait
        while True:
            try:
                self.sock = socket.create_connection(("127.0.0.1", port), timeout=5)
                break
            except OSError:
                if time.time() > end:
                    raise
                time.sleep(0.02)
        self.buffer = b""
        self.notices = []

    def read_message(self):
        while len(self.buffer) < 8 or len(self.buffer) < 8 + struct.unpack_from("<I", self.buffer)[0]:
            chunk = self.sock.recv(65536)
            if not chunk:
                return None
            self.buffer += chunk
        length, tag = struct.unpack_from("<Ii", self.buffer)
        payload = self.buffer[8:8 + length]
        self.buffer = self.buffer[8 + length:]
        return tag, payload

    def wait_for(self, tag):
        """The payload of the next message with this tag; notices (tag -1) are kept."""
        while True:
            message = self.read_message()
            if message is None:
                return None
            if message[0] == tag:
                return message[1]
            self.notices.append(message)

    def ask(self, tag, text):
        self.sock.sendall(frame(tag, text))
        return self.wait_for(tag)

    def closed(self):
        try:
            return self.sock.recv(1) == b""
        except OSError:
            return True


def check(name, got, expected):
    if got != expected:
        FAILURES.append("%s: got %r, expected %r" % (name, got, expected))


def fnv_no_case(text):
    value = 2166136261
    for byte in text.encode():
        if 65 <= byte <= 90:
            byte += 32
        value = ((value ^ byte) * 16777619) & 0xFFFFFFFF
    return value


def tuner_cases(port):
    c = Client(port)
    # Framing: a header split over two sends, two requests in one segment, n = 0, 100,000 bytes.
    whole = frame(7, b"LSQ:")
    c.sock.sendall(whole[:3])
    time.sleep(0.1)
    c.sock.sendall(whole[3:])
    check("split header", c.wait_for(7), b"0\0Main State\0" b"1\0Alpha\0" b"2\0Beta\0")
    c.sock.sendall(frame(1, b"NOPE:") + frame(2, b"NOPE:"))
    check("two in one segment", [c.read_message(), c.read_message()], [(1, b""), (2, b"")])
    check("empty payload", c.ask(9, b""), b"")
    check("100,000 bytes", c.ask(3, b"X:" + b"a" * 100000), b"")
    check("no colon", c.ask(4, b"LSQ"), b"")
    table = [
        (b"CMD:1:1+1, 'a'", b"2, a\0"),
        (b"CMD:1:return 1", b"\0"),
        (b"CMD:7:x", b"ERR:Invalid Lua State\0"),
        (b"CMD:-1:x", b"ERR:Invalid Lua State\0"),
        (b"STRACKERS:", b"TrackerList\0Speed\0"),
        (b"TREE:-1", b"-1\0"),
        (b"HOTLOAD:ARTDEF:Rock", b"ArtDef reload queued\0"),
        (b"HOTLOAD:UI:Panel", b"UI reload queued\0"),
        (b"HOTLOAD:BLP:x:Pack", b"BLP reload queued\0"),
        (b"HOTLOAD:BLP:Pack", b""),
        (b"LIST:1:return {'a', 'b', selected = 2}", b"Populate List Success;Selected=2\0a\0b\0"),
        (b"MLIST:1:return {{Text = 'x', Selected = true}, {Text = 'y'}}", b"Populate List Success\0x\0t\0"),
        (b"HELP:1:obj:", b"5\0m\0m\0"),
    ]
    for request, expected in table:
        check(request.decode(), c.ask(11, request), expected)
    app = c.ask(12, b"APP:")
    check("APP block", app[:32], b"Vlq6\0Aurevant VI\0" + b"\0" * 15)
    check("APP path", app[32:].endswith(b"/Debug\0"), True)

    # Trackers: tag 5 sends every frame until stopped with tag 5.
    check("start tracker", c.ask(5, b"START_TRACKER:0"), b"")
    check("tracker value", c.wait_for(5), b"v\0")
    c.sock.sendall(frame(6, b"STOP_TRACKER:"))
    check("other tag leaves it", [c.wait_for(6), c.wait_for(5)], [b"", b"v\0"])
    c.sock.sendall(frame(5, b"STOP_TRACKER:"))
    while c.wait_for(5) != b"":
        pass
    c.sock.settimeout(0.5)
    try:
        check("stopped tracker", c.read_message(), None)
    except socket.timeout:
        pass
    c.sock.settimeout(5)

    # Live queries.
    check("query", c.ask(5, b"QRY:1:return x"), b"nil\0")
    check("command", c.ask(8, b"CMD:1:x = 3"), b"\0")
    check("query change", c.wait_for(5), b"3\0")
    check("setter", c.ask(5, b"VAL:1:num:4:function(v) x = v end"), b"4\0" b"4\0")
    check("kill", c.ask(5, b"KILLQRY:1:"), b"")
    check("killed", c.ask(5, b"VAL:1:x"), b"ERR:No Query Found\0")
    check("print", c.ask(13, b"CMD:2:print('hi')"), b"\0")
    check("print notice", (-1, b"O\0Beta: hi\0") in c.notices, True)

    # Hardening: an oversized header drops the peer, CLOSE drops it silently; both come back.
    c.sock.sendall(frame(1, b"abc", length=0xFFFFFFF0))
    check("oversized closes", c.closed(), True)
    c = Client(port)
    c.sock.sendall(frame(2, b"CLOSE:"))
    check("close is silent", c.closed(), True)
    c = Client(port)
    check("after close", c.ask(3, b"NOPE:"), b"")


def kitvault_cases(port, hash_file):
    c = Client(port)
    check("hot load", c.ask(4, b"HOTLOAD:ARTDEF:A;ARTDEF:B#BLP:P"), b"HotLoad complete.\0")
    check("refused", c.ask(5, b"HOTLOAD:DEPENDENCY:/etc/passwd"), b"HotLoad refused.\0")
    with open(hash_file, "w") as out:
        out.write("0 %u\n0 %u\n1 %u\n" % (fnv_no_case("A"), fnv_no_case("B"), fnv_no_case("P")))


def program_cases():
    # The program answers once its start-up has completed: wait longer than a frame.
    c = Client(4318, wait=30)
    c.sock.settimeout(30)
    # The state list fills as the program's script contexts come up.
    states = b""
    end = time.time() + 20
    while not states and time.time() < end:
        states = c.ask(1, b"LSQ:")
        time.sleep(0.05)
    check("program states", states[:13], b"0\0Main State\0")
    check("program command", c.ask(2, b"CMD:0:1+1"), b"2\0")
    check("program APP", c.ask(3, b"APP:")[:32], b"Vlq6\0Aurevant VI\0" + b"\0" * 15)
    k = Client(4319, wait=30)
    k.sock.settimeout(30)
    check("program hot load", k.ask(4, b"HOTLOAD:DEPENDENCY:/etc/passwd"), b"HotLoad refused.\0")
    check("program hot load items", k.ask(5, b"HOTLOAD:ARTDEF:Nothing"), b"HotLoad complete.\0")
    # Ends the program's run (its start-up script answers with a passing report).
    c.ask(6, b"CMD:0:LuaEvents.TunerClientDone()")


def main():
    if sys.argv[1] == "program":
        program_cases()
        for failure in FAILURES:
            print(failure)
        return 1 if FAILURES else 0
    tuner_cases(int(sys.argv[1]))
    kitvault_cases(int(sys.argv[2]), sys.argv[3])
    for failure in FAILURES:
        print(failure)
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
