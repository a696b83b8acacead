#!/usr/bin/env python3
"""A package server with an outage, for the fleet benchmark.

    outage_server.py --body FILE --state DIR --outage SECONDS [--retry-after N]

For SECONDS after its first request it answers every request with 503 (with
"Retry-After: N" when given, as a busy server would say it); then it serves FILE, ranges
included. Each request's arrival time goes to STATE/requests.log, one a line. Prints
"READY <port> <CA file>" when listening; ends on SIGTERM or with its starter.
"""
import argparse
import http.server
import os
import re
import socketserver
import ssl
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tools", "testservers"))
import test_ca  # noqa: E402


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, with_body):
        server = self.server
        now = time.time()
        with server.lock:
            if server.first is None:
                server.first = now
            server.log.write("%.3f\n" % now)
            server.log.flush()
        if now - server.first < server.outage:
            self.send_response(503)
            if server.retry_after is not None:
                self.send_header("Retry-After", str(server.retry_after))
            self.send_header("Content-Length", "0")
            self.send_header("Connection", "close")
            self.end_headers()
            return
        body = server.body
        first, last = 0, len(body) - 1
        match = re.match(r"bytes=(\d+)-(\d*)$", self.headers.get("Range", ""))
        if match:
            first = int(match.group(1))
            last = min(int(match.group(2)), last) if match.group(2) else last
            self.send_response(206)
            self.send_header("Content-Range", "bytes %d-%d/%d" % (first, last, len(body)))
        else:
            self.send_response(200)
        self.send_header("Content-Length", str(last - first + 1))
        self.send_header("Connection", "close")
        self.end_headers()
        if with_body:
            self.wfile.write(body[first:last + 1])

    def do_GET(self):
        self.answer(True)

    def do_HEAD(self):
        self.answer(False)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    request_queue_size = 256


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--body", required=True)
    parser.add_argument("--state", required=True)
    parser.add_argument("--outage", type=float, required=True)
    parser.add_argument("--retry-after", type=int)
    args = parser.parse_args()
    os.makedirs(args.state, exist_ok=True)
    ca = test_ca.make_certificates(os.path.join(args.state, "tls"))
    server = Server(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(args.state, "tls", "server.pem"),
                            os.path.join(args.state, "tls", "server.key"))
    server.socket = context.wrap_socket(server.socket, server_side=True)
    with open(args.body, "rb") as body:
        server.body = body.read()
    server.outage = args.outage
    server.retry_after = args.retry_after
    server.first = None
    server.lock = threading.Lock()
    server.log = open(os.path.join(args.state, "requests.log"), "a", encoding="utf-8")
    print("READY %d %s" % (server.server_address[1], ca), flush=True)
    # Ends with its starter: the standard input closes when it goes.
    threading.Thread(target=lambda: (sys.stdin.read(), server.shutdown()), daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
