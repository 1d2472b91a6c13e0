#!/usr/bin/env python3
"""A local HTTP server for the table fetching tests.

    table_server.py ROOT

Serves the files under ROOT, and these paths made for the tests:

    /redirect/N/PATH  a redirect to /redirect/N-1/PATH, /redirect/0/PATH to /PATH
    /loop             a redirect to itself
    /to?URL           a redirect to URL
    /status/CODE      an empty answer of status CODE
    /slow/PATH        PATH after five seconds
    /gzip/PATH        PATH gzip-compressed (Content-Encoding: gzip) for a client
                      that takes it, else told apart
    /chunked/PATH     PATH in chunks, its length not told beforehand

Prints the port it listens on (127.0.0.1) as one line, and ends when its
standard input closes.
"""

import gzip
import http.server
import os
import sys
import threading
import time
import urllib.parse


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)

    def redirect(self, location):
        self.answer(302, headers=[("Location", location)])

    def file(self, path):
        full = os.path.realpath(os.path.join(ROOT, urllib.parse.unquote(path).lstrip("/")))
        if not full.startswith(ROOT + os.sep) or not os.path.isfile(full):
            return None
        with open(full, "rb") as f:
            return f.read()

    def do_GET(self):
        path, _, query = self.path.partition("?")
        parts = path.split("/", 3)
        try:
            if parts[1] == "redirect":
                n = int(parts[2])
                rest = parts[3] if len(parts) > 3 else ""
                self.redirect(f"/redirect/{n - 1}/{rest}" if n > 0 else f"/{rest}")
            elif path == "/loop":
                self.redirect("/loop")
            elif path == "/to":
                self.redirect(urllib.parse.unquote(query))
            elif parts[1] == "status":
                self.answer(int(parts[2]))
            elif parts[1] in ("slow", "gzip", "chunked"):
                body = self.file("/".join(parts[2:]))
                if body is None:
                    self.answer(404)
                elif parts[1] == "slow":
                    time.sleep(5)
                    self.answer(200, body)
                elif parts[1] == "gzip":
                    # As a server does: compressed only for a client that
                    # takes it.
                    if "gzip" in self.headers.get("Accept-Encoding", ""):
                        self.answer(200, gzip.compress(body), [("Content-Encoding", "gzip")])
                    else:
                        self.answer(200, b"not compressed: " + body)
                else:
                    self.send_response(200)
                    self.send_header("Transfer-Encoding", "chunked")
                    self.send_header("Connection", "close")
                    self.end_headers()
                    for at in range(0, len(body), 256):
                        chunk = body[at:at + 256]
                        self.wfile.write(b"%x\r\n%s\r\n" % (len(chunk), chunk))
                    self.wfile.write(b"0\r\n\r\n")
            else:
                body = self.file(path)
                self.answer(404) if body is None else self.answer(200, body)
        except (BrokenPipeError, ConnectionResetError):
            pass  # the client gave up, as the limits tell it to


def main():
    global ROOT
    ROOT = os.path.realpath(sys.argv[1])
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(server.server_address[1], flush=True)
    sys.stdin.read()


if __name__ == "__main__":
    main()
