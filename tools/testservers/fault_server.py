#!/usr/bin/env python3
"""A scriptable HTTPS server for failure tests: it serves one file and misbehaves on cue.

    fault_server.py --body FILE --state DIR [--script JSON] [--ca-dir DIR] [--port N] [--plain]

--plain serves plain HTTP instead (for clients that must refuse or may accept it).
The script is a JSON object (text or a file name):
    {"get": [ACTION, ...], "default": ACTION, "head": ACTION, "etag": "content",
     "if_range": "ignore"}
The n-th GET request is answered with get[n-1] while the list lasts, then with "default";
every HEAD request with "head". The file is read again whenever it changes on disk. An empty ACTION ({}) is a well-behaved answer: 206 with
Content-Range for a range request, else 200 with the whole file, with Content-Length and
Last-Modified. ACTION keys, combinable:
    "status": N          answer N with a short text body instead of the file
    "full": true         ignore the range: 200 with the whole file
    "no_length": true    omit Content-Length and end the body by closing the connection
    "no_time": true      omit Last-Modified
    "drop_after": N      send N body bytes, then close the connection (no TLS close_notify)
    "stall_after": N     send N body bytes, then send nothing for "stall_seconds" (30)
    "extra": N           append N bytes of "X" beyond the range (counted in Content-Length)
    "length": N          announce Content-Length N whatever is sent (for HEAD: any size)
    "empty": true        send no body bytes (Content-Length: 0 unless "length" says more)
    "redirect": PATH     answer 302 to PATH with a short body, unless PATH is the one asked
    "changed": true      serve a changed file of the same size (other bytes, ETag and time)
    "total": N           name N as the file size in Content-Range
    "drip": N            answer a range with its first N bytes only (a correct, short 206)
    "retry_after": TEXT  add a Retry-After header with TEXT (with "status": 429 or 503)
Every answer carries an ETag, made of the file's time and size as nginx makes it, or with
"etag": "content" of a digest of its bytes as object stores make it (then a file replaced by
one of the same size and time gets another ETag), or with "etag": "weak" the time and size
marked weak (W/"..."). A range request whose If-Range names another version gets 200 with
the whole file, as HTTP asks, unless "if_range": "ignore": then the range is served from
whatever the file is now, as some servers do.
Each request is appended to STATE/requests.log as
"METHOD<TAB>PATH<TAB>RANGE<TAB>AGENT<TAB>IF-RANGE<TAB>TIME" (TIME: seconds since 1970 with
milliseconds, when the request arrived).
Prints "READY <port> <CA file>" when listening; ends on SIGTERM/SIGINT or with its starter.
"""
import argparse
import email.utils
import hashlib
import json
import os
import re
import socket
import socketserver
import ssl
import sys
import threading
import time

import serverlife


class Script:
    def __init__(self, text):
        script = json.loads(text) if text else {}
        self.gets = list(script.get("get", []))
        self.default = script.get("default", {})
        self.head = script.get("head", {})
        self.etag_kind = script.get("etag", "")
        self.ignore_if_range = script.get("if_range") == "ignore"
        self.lock = threading.Lock()

    def next_get(self):
        with self.lock:
            return self.gets.pop(0) if self.gets else self.default


def content_digest(data):
    return hashlib.sha256(data).hexdigest()[:24]


class Body:
    """The served file, read again when its inode, size or times change (ctime catches a
    rewrite whose modification time was set back)."""

    def __init__(self, path):
        self.path = path
        self.lock = threading.Lock()
        self.stamp = None
        self.load()

    def load(self):
        with self.lock:
            status = os.stat(self.path)
            stamp = (status.st_ino, status.st_size, status.st_mtime_ns, status.st_ctime_ns)
            if stamp != self.stamp:
                with open(self.path, "rb") as source:
                    self.data = source.read()
                self.mtime = status.st_mtime
                self.digest = content_digest(self.data)
                self.stamp = stamp
            return self.data, self.mtime, self.digest


def parse_range(value, size):
    """(first, last) of a single "bytes=a-b" or "bytes=a-" range, or None."""
    match = re.fullmatch(r"\s*bytes=(\d+)-(\d*)\s*", value or "")
    if not match:
        return None
    first = int(match.group(1))
    last = int(match.group(2)) if match.group(2) else size - 1
    if first >= size or last < first:
        return None
    return first, min(last, size - 1)


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        try:
            if self.server.tls:
                self.conn = self.server.tls.wrap_socket(self.request, server_side=True)
            else:
                self.conn = self.request
        except (ssl.SSLError, OSError):
            return
        try:
            self.serve()
        except (ssl.SSLError, OSError):
            pass
        finally:
            try:
                self.conn.close()
            except OSError:
                pass

    def read_head(self):
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = self.conn.recv(4096)
            if not chunk:
                return None
            data += chunk
            if len(data) > 65536:
                return None
        lines = data.split(b"\r\n\r\n", 1)[0].decode("latin-1").split("\r\n")
        method, path = (lines[0].split(" ") + ["", ""])[:2]
        headers = {}
        for line in lines[1:]:
            name, _, value = line.partition(":")
            headers[name.strip().lower()] = value.strip()
        return method, path, headers

    def serve(self):
        head = self.read_head()
        if head is None:
            return
        method, path, headers = head
        with self.server.log_lock, open(self.server.log_path, "a", encoding="utf-8") as log:
            log.write("\t".join([method, path, headers.get("range", ""),
                                 headers.get("user-agent", ""),
                                 headers.get("if-range", ""),
                                 "%.3f" % time.time()]) + "\n")
        action = self.server.script.head if method == "HEAD" else self.server.script.next_get()
        body, mtime, digest = self.server.body.load()
        size = len(body)
        if action.get("changed"):
            body = bytes(b ^ 0x55 for b in body)
            mtime += 100
            digest = content_digest(body)
        if self.server.script.etag_kind == "content":
            etag = '"%s"' % digest
        else:
            etag = '"%x-%x"' % (int(mtime), size)
            if self.server.script.etag_kind == "weak":
                etag = "W/" + etag
        modified = email.utils.formatdate(mtime, usegmt=True)

        if "redirect" in action and path != action["redirect"]:
            status, payload = 302, b"moved by script\n"
            extra_headers = ["Location: " + action["redirect"]]
        elif "status" in action:
            status, payload, extra_headers = action["status"], b"refused by script\n", []
        else:
            wanted = parse_range(headers.get("range"), size)
            if_range = headers.get("if-range")
            if (if_range and if_range not in (etag, modified)
                    and not self.server.script.ignore_if_range):
                wanted = None
            if wanted and not action.get("full"):
                first, last = wanted
                if "drip" in action:
                    last = min(last, first + max(int(action["drip"]), 1) - 1)
                status = 206
                payload = body[first:last + 1]
                total = int(action.get("total", size))
                extra_headers = ["Content-Range: bytes %d-%d/%d" % (first, last, total)]
            else:
                status, payload, extra_headers = 200, body, []
            extra_headers.append("Accept-Ranges: bytes")
            extra_headers.append("ETag: " + etag)
            if not action.get("no_time"):
                extra_headers.append("Last-Modified: " + modified)
        if "retry_after" in action:
            extra_headers.append("Retry-After: " + str(action["retry_after"]))
        if action.get("empty"):
            payload = b""
        payload += b"X" * int(action.get("extra", 0))

        lines = ["HTTP/1.1 %d Script" % status, "Connection: close"] + extra_headers
        if "length" in action:
            lines.append("Content-Length: %d" % int(action["length"]))
        elif not action.get("no_length"):
            lines.append("Content-Length: %d" % len(payload))
        self.conn.sendall(("\r\n".join(lines) + "\r\n\r\n").encode("latin-1"))
        if method == "HEAD":
            return

        if "drop_after" in action:
            self.send_body(payload[:int(action["drop_after"])])
            # Everything sent arrives; then the connection ends without the TLS goodbye,
            # so the client sees the transfer break off.
            self.request.shutdown(socket.SHUT_RDWR)
            return
        if "stall_after" in action:
            self.send_body(payload[:int(action["stall_after"])])
            self.server.stopping.wait(float(action.get("stall_seconds", 30)))
            return
        self.send_body(payload)

    def send_body(self, data):
        view = memoryview(data)
        for offset in range(0, len(view), 65536):
            self.conn.sendall(view[offset:offset + 65536])


class Server(socketserver.ThreadingMixIn, socketserver.TCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--body", required=True)
    parser.add_argument("--state", required=True)
    parser.add_argument("--script", default="")
    parser.add_argument("--ca-dir")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--plain", action="store_true")
    args = parser.parse_args()

    state = os.path.abspath(args.state)
    os.makedirs(state, exist_ok=True)
    tls_dir = serverlife.certificates(state, args.ca_dir)
    script_text = args.script
    if script_text and not script_text.lstrip().startswith("{"):
        script_text = open(script_text, encoding="utf-8").read()

    server = Server(("127.0.0.1", args.port), Handler)
    server.tls = None
    if not args.plain:
        server.tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        server.tls.load_cert_chain(os.path.join(tls_dir, "server.pem"),
                                   os.path.join(tls_dir, "server.key"))
    server.body = Body(args.body)
    server.script = Script(script_text)
    server.log_path = os.path.join(state, "requests.log")
    server.log_lock = threading.Lock()
    server.stopping = threading.Event()
    open(server.log_path, "w").close()

    def end():
        server.stopping.set()
        threading.Thread(target=server.shutdown, daemon=True).start()

    serverlife.end_with_parent(end)
    serverlife.announce(server.server_address[1], os.path.join(tls_dir, "ca.pem"))
    server.serve_forever(poll_interval=0.1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
