#!/usr/bin/env python3
"""The update server of the update tests: HTTP and HTTPS on 127.0.0.1, on ports the system picks.

  update-server.py ROOT LOG HTTP_PORT HTTPS_PORT STRANGER_PORT CERT KEY STRANGER_CERT STRANGER_KEY [LIFETIME]

Serves ROOT/update.ini at /update.ini, ROOT/download/hivekeepVV.exe at /download/hivekeepVV.exe and
the test root's revocation list ROOT/ca.crl at /ca.crl (anything else, or a missing file: 404). ROOT/download.mode says how the download is sent:
  whole     with its length (the default)
  nolength  without a length, the connection closed at its end
  cut       announcing its length, but sending only its first half
  slow      announcing 2345 KB and trickling 1 KB every 20 ms until the client goes
  hang      not answering at all: the request is read, and the connection stays silent for two
            minutes before it is closed
ROOT/update.mode "hang" does the same to /update.ini.
Every request but those of the revocation list is appended to LOG before it is answered: its
request line, its headers, an empty line. LOG + ".ready" is made once both ports listen. The server
ends itself after
LIFETIME seconds (default 600) whatever happens, so that none outlives a broken test run.
HTTPS_PORT shows CERT, STRANGER_PORT the certificate of a root that no one trusts.
"""
import os
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

root, log_path, http_port, https_port, stranger_port, cert, key, stranger_cert, stranger_key = sys.argv[1:10]
lifetime = float(sys.argv[10]) if len(sys.argv) > 10 else 600.0
log_lock = threading.Lock()
SLOW_LIMIT_SECONDS = 30
HANG_SECONDS = 120


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def send_body(self, body, length):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if length is not None:
            self.send_header("Content-Length", str(length))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path != "/ca.crl":
            entry = self.requestline + "\n" + "".join(f"{k}: {v}\n" for k, v in self.headers.items()) + "\n"
            with log_lock, open(log_path, "a", encoding="utf-8") as log:
                log.write(entry)
        files = {"/update.ini": "update.ini", "/download/hivekeepVV.exe": os.path.join("download", "hivekeepVV.exe"),
                 "/ca.crl": "ca.crl"}
        name = files.get(self.path)
        path = os.path.join(root, name) if name else None
        if not path or not os.path.isfile(path):
            self.send_error(404)
            return
        with open(path, "rb") as f:
            body = f.read()
        mode = "whole"
        mode_file = {"/update.ini": "update.mode", "/download/hivekeepVV.exe": "download.mode"}.get(self.path)
        if mode_file and os.path.isfile(os.path.join(root, mode_file)):
            with open(os.path.join(root, mode_file)) as f:
                mode = f.read().strip() or "whole"
        try:
            if mode == "hang":
                time.sleep(HANG_SECONDS)
            elif mode == "nolength":
                self.send_body(body, None)
            elif mode == "cut":
                self.send_body(body[: len(body) // 2], len(body))
            elif mode == "slow":
                self.send_body(b"", 2345 * 1024)
                end = time.monotonic() + SLOW_LIMIT_SECONDS
                while time.monotonic() < end:
                    self.wfile.write(b"\0" * 1024)
                    self.wfile.flush()
                    time.sleep(0.02)
            else:
                self.send_body(body, len(body))
        except OSError:
            pass  # the client went away


def serve(server):
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()


def secure(port, cert, key):
    server = ThreadingHTTPServer(("127.0.0.1", int(port)), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    return server


serve(ThreadingHTTPServer(("127.0.0.1", int(http_port)), Handler))
serve(secure(https_port, cert, key))
serve(secure(stranger_port, stranger_cert, stranger_key))
open(log_path + ".ready", "w").close()
time.sleep(lifetime)
os._exit(0)
