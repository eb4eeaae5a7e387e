#!/usr/bin/env python3
"""Loopback HTTPS fake of the publisher's services for the SDK's tests.

Listens on 127.0.0.1 only. Every POST (and GET) is answered by its path from a script file of
canned replies that the test rewrites between cases; every accepted connection and every
request is appended to a JSON-lines log. See README.md in this folder.
"""
import argparse
import http.server
import json
import os
import socket
import socketserver
import ssl
import threading
import time
import warnings

LOG_LOCK = threading.Lock()
COUNT_LOCK = threading.Lock()
STATE = {"generation": None, "counts": {}}
CONNECTIONS = {"next": 0}


def append_log(log_path, record):
    line = json.dumps(record, sort_keys=True)
    with LOG_LOCK:
        with open(log_path, "a", encoding="utf-8") as log:
            log.write(line + "\n")
            log.flush()


def load_script(script_path):
    try:
        with open(script_path, "rb") as script:
            data = script.read()
    except OSError:
        return {}
    if not data.strip():
        return {}
    try:
        script = json.loads(data)
    except ValueError:
        return {}
    return script if isinstance(script, dict) else {}


def reply_for(script, path):
    """The reply of this request: the n-th of the path's list, the last one repeating."""
    with COUNT_LOCK:
        generation = script.get("_generation")
        if generation != STATE["generation"]:
            STATE["generation"] = generation
            STATE["counts"] = {}
        index = STATE["counts"].get(path, 0)
        STATE["counts"][path] = index + 1
    replies = script.get(path)
    if replies is None:
        return None
    if isinstance(replies, dict):
        return replies
    if not replies:
        return None
    return replies[min(index, len(replies) - 1)]


def raw_bytes(parts):
    """Raw reply parts: a text, or {"fill": n, "byte": "a"} for n copies of one character."""
    if isinstance(parts, str):
        parts = [parts]
    out = bytearray()
    for part in parts:
        if isinstance(part, str):
            out += part.encode("latin-1")
        else:
            out += part.get("byte", "a").encode("latin-1") * int(part.get("fill", 0))
    return bytes(out)


class Handler(http.server.BaseHTTPRequestHandler):
    # Kept connections: the reuse test and the benchmark need them.
    protocol_version = "HTTP/1.1"
    # Headers and body leave in separate writes: without this each answer waits out the
    # client's delayed acknowledgement.
    disable_nagle_algorithm = True
    server_version = "FakeServices/1"
    sys_version = ""

    def log_message(self, *args):
        pass

    def setup(self):
        # The handshake runs on the connection's own thread, so a client stuck in it holds no
        # other connection back.
        if isinstance(self.request, ssl.SSLSocket):
            self.request.settimeout(10)
            self.request.do_handshake()
            self.request.settimeout(None)
        super().setup()
        with COUNT_LOCK:
            CONNECTIONS["next"] += 1
            self.connection_id = CONNECTIONS["next"]
        append_log(self.server.log_path, {"event": "accept", "connection": self.connection_id,
                                          "listener": self.server.listener_name})

    def do_GET(self):
        self.answer(b"")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0") or "0")
        body = self.rfile.read(length) if length > 0 else b""
        self.answer(body)

    def answer(self, body):
        path = self.path.split("?", 1)[0]
        text = body.decode("utf-8", "replace")
        append_log(self.server.log_path, {
            "event": "request", "connection": self.connection_id, "listener": self.server.listener_name,
            "method": self.command, "path": path, "headers": {k: v for k, v in self.headers.items()},
            "body": text})
        script = load_script(self.server.script_path)
        # "<path>#<action>" scripts one action of a service endpoint that several share.
        keyed = path + "#" + action_of(text)
        reply = reply_for(script, keyed if keyed in script else path)
        if reply is None:
            reply = {"status": 200, "json": default_body(text)}
        delay = int(reply.get("delay_ms", 0))
        if delay > 0:
            time.sleep(delay / 1000.0)
        if reply.get("close"):
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
            return
        if "raw" in reply:
            self.wfile.write(raw_bytes(reply["raw"]))
            self.wfile.flush()
            self.close_connection = True
            return
        if "generate" in reply:
            self.send_generated(int(reply.get("status", 200)), int(reply["generate"]))
            return
        if "echo" in reply:
            payload = json.dumps(echo_body(text, reply["echo"], reply.get("header", {}))).encode("utf-8")
        elif "batch" in reply:
            payload = json.dumps(batch_body(text, reply["batch"])).encode("utf-8")
        elif "stats" in reply:
            payload = json.dumps(stats_body(text, reply["stats"])).encode("utf-8")
        elif "json" in reply:
            payload = json.dumps(reply["json"]).encode("utf-8")
        else:
            payload = reply.get("body", "").encode("utf-8")
        self.send_response(int(reply.get("status", 200)))
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(payload)))
        for name, value in (reply.get("headers") or {}).items():
            self.send_header(name, value)
        self.end_headers()
        stall = int(reply.get("stall_ms", 0))
        if stall > 0:
            # The headers leave; the body waits.
            self.wfile.flush()
            time.sleep(stall / 1000.0)
        cut = reply.get("cut_after")
        if cut is not None:
            self.wfile.write(payload[:int(cut)])
            self.wfile.flush()
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
            return
        self.wfile.write(payload)

    def send_generated(self, status, size):
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(size))
        self.end_headers()
        chunk = b"a" * 65536
        left = size
        try:
            while left > 0:
                piece = chunk[:min(left, len(chunk))]
                self.wfile.write(piece)
                left -= len(piece)
        except OSError:
            self.close_connection = True


def action_of(text):
    """The request header's "action" ("sessions.start"), empty when there is none."""
    try:
        request = json.loads(text) if text else {}
    except ValueError:
        return ""
    header = request.get("header") if isinstance(request, dict) else None
    action = header.get("action") if isinstance(header, dict) else None
    return action if isinstance(action, str) else ""


def default_body(text):
    """The default answer echoes the request's "appContext" (top-level or in its "header")."""
    header = {"code": 0}
    try:
        request = json.loads(text) if text else {}
    except ValueError:
        request = {}
    if isinstance(request, dict) and "appContext" in request:
        header["appContext"] = request["appContext"]
    elif isinstance(request, dict) and isinstance(request.get("header"), dict) and "appContext" in request["header"]:
        header["appContext"] = request["header"]["appContext"]
    return {"header": header, "result": {}}


def stats_body(text, options):
    """A statistics answer ("values.set", "values.reset"): "result" names every stat of the
    request's "values" as set; options "leave_out" drop names from it, "add" name more."""
    body = default_body(text)
    try:
        request = json.loads(text) if text else {}
    except ValueError:
        request = {}
    values = request.get("values") if isinstance(request, dict) else None
    result = {name: True for name in values} if isinstance(values, dict) else {}
    for name in options.get("leave_out", []):
        result.pop(name, None)
    for name in options.get("add", []):
        result[name] = True
    body["result"] = result
    return body


def echo_body(text, member, extra_header):
    """An answer whose "result" is what the request sent: its member of that name, or for an
    empty name the whole request but its "header"; extra_header is merged into the header."""
    try:
        request = json.loads(text) if text else {}
    except ValueError:
        request = {}
    request = request if isinstance(request, dict) else {}
    header = {"code": 0}
    sent = request.get("header")
    if isinstance(sent, dict) and "appContext" in sent:
        header["appContext"] = sent["appContext"]
    header.update(extra_header)
    if member:
        result = request.get(member, {})
    else:
        result = {key: value for key, value in request.items() if key != "header"}
    return {"header": header, "result": result}


def batch_body(text, extra):
    """A coalesced answer: one success per request, each echoing its "appContext". extra is
    {"header": {...}} merged into every answer's header, or {"headers": [{...}, ...]} by position;
    "count_delta" makes the answer shorter or longer than the batch."""
    try:
        request = json.loads(text) if text else {}
    except ValueError:
        request = {}
    requests = request.get("requests") if isinstance(request, dict) else None
    requests = requests if isinstance(requests, list) else []
    responses = []
    for index, each in enumerate(requests):
        header = {"code": 0}
        sent = each.get("header") if isinstance(each, dict) else None
        if isinstance(sent, dict) and "appContext" in sent:
            header["appContext"] = sent["appContext"]
        header.update(extra.get("header", {}))
        by_position = extra.get("headers", [])
        if index < len(by_position):
            header.update(by_position[index])
        responses.append({"header": header, "result": {}})
    delta = int(extra.get("count_delta", 0))
    if delta < 0:
        responses = responses[:len(responses) + delta]
    elif delta > 0:
        responses += [{"header": {"code": 0}, "result": {}}] * delta
    return {"responses": responses, "count": len(responses)}


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        # A client that gave up (a time-out, an aborted answer) is expected here.
        pass


def make_server(name, context, script_path, log_path):
    server = Server(("127.0.0.1", 0), Handler, bind_and_activate=True)
    if context is not None:
        server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    server.listener_name = name
    server.script_path = script_path
    server.log_path = log_path
    return server


def tls_context(cert, key, oldest=None, newest=None):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    if oldest is not None:
        context.minimum_version = oldest
    if newest is not None:
        context.maximum_version = newest
    return context


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--untrusted-cert")
    parser.add_argument("--untrusted-key")
    parser.add_argument("--script", required=True)
    parser.add_argument("--log", required=True)
    args = parser.parse_args()

    servers = [("PORT", make_server("main", tls_context(args.cert, args.key, ssl.TLSVersion.TLSv1_2),
                                    args.script, args.log))]
    if args.untrusted_cert:
        servers.append(("PORT-UNTRUSTED", make_server(
            "untrusted", tls_context(args.untrusted_cert, args.untrusted_key, ssl.TLSVersion.TLSv1_2),
            args.script, args.log)))
    # A listener capped below TLS 1.2 proves the client refuses it; the local OpenSSL may not
    # build one at all, and then no port is printed for it.
    warnings.filterwarnings("ignore", category=DeprecationWarning)
    old = None
    try:
        context = tls_context(args.cert, args.key, ssl.TLSVersion.TLSv1, ssl.TLSVersion.TLSv1_1)
        context.set_ciphers("DEFAULT:@SECLEVEL=0")
        old = make_server("oldtls", context, args.script, args.log)
    except (ssl.SSLError, ValueError, OSError):
        old = None
    if old is not None:
        servers.append(("PORT-OLDTLS", old))
    servers.append(("PORT-PLAIN", make_server("plain", None, args.script, args.log)))

    for _, server in servers:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    # The main port first: the test support waits for this line.
    for label, server in servers:
        print("%s %d" % (label, server.server_address[1]), flush=True)
    print("READY", flush=True)
    # A test binary that dies without stopping the server leaves no server behind.
    parent = os.getppid()
    try:
        while os.getppid() == parent:
            time.sleep(0.5)
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
