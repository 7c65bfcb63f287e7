#!/usr/bin/env python3
"""An HTTP server on loopback for the download tests: files of one folder, and answers that
go wrong in the ways a real server or network can.

Command line:
  tarvel_http_server.py --root DIR [--ports-file FILE] [--port N] [--parent-pid PID]
The first line on stdout (and the content of FILE) is "http <port>". With --parent-pid the
server ends when its parent is gone.

Paths (NAME is a file below DIR, "/" separated):
  /NAME                200 with a content length and the file's bytes; 404 when missing
  /nolength/NAME       200 without a content length; the body ends when the connection closes
  /status/CODE/NAME    status CODE with a short text body (the file is not read)
  /cut/NAME            200 with the whole file's length, half of the body, then the
                       connection is closed
  /stall/NAME          the request is read and nothing is answered until the client gives up
  /stallbody/NAME      200 with the whole file's length and half of the body, then nothing
                       more until the client gives up
  /redirect/NAME       302 to /NAME
  /slow/NAME           200 with the file's length, the body in 64 KB pieces 20 ms apart
  /gate/NAME           200 with the whole file's length and half of the body; the rest once
                       the file NAME.open appears beside NAME (or the client gives up)
Every request is appended to DIR/requests.log as one line: the path, a tab, and the
User-Agent header ("-" when the request has none).
"""
import argparse
import os
import socket
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

# How long a stalled answer holds its connection at most, so that nothing lingers.
STALL_SECONDS = 120


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    root = "."
    log_lock = threading.Lock()

    def log_message(self, format, *args):
        pass

    def record(self):
        agent = self.headers.get("User-Agent") or "-"
        with self.log_lock:
            with open(os.path.join(self.root, "requests.log"), "a", encoding="utf-8") as f:
                f.write("%s\t%s\n" % (self.path, agent))

    def file_bytes(self, name):
        path = os.path.normpath(os.path.join(self.root, name))
        if not path.startswith(os.path.abspath(self.root) + os.sep) or not os.path.isfile(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def text(self, code, body):
        data = body.encode("utf-8")
        self.send_response(code)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def head200(self, length, close=False):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if length is not None:
            self.send_header("Content-Length", str(length))
        if close:
            self.send_header("Connection", "close")
        self.end_headers()

    def hold(self):
        # Until the client closes or the bound is reached.
        self.wfile.flush()
        self.connection.settimeout(1.0)
        end = time.monotonic() + STALL_SECONDS
        while time.monotonic() < end:
            try:
                if not self.connection.recv(4096):
                    break
            except socket.timeout:
                continue
            except OSError:
                break
        self.close_connection = True

    def do_GET(self):
        self.record()
        parts = self.path.lstrip("/").split("/", 1)
        kind = parts[0] if len(parts) == 2 else ""
        rest = parts[1] if len(parts) == 2 else parts[0]

        if kind == "status":
            code, _, _ = rest.partition("/")
            self.text(int(code) if code.isdigit() else 400, "status %s\n" % code)
            return
        if kind == "redirect":
            self.send_response(302)
            self.send_header("Location", "/" + rest)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if kind == "stall":
            self.hold()
            return

        if kind not in ("", "nolength", "cut", "stallbody", "gate", "slow"):
            rest = self.path.lstrip("/")
            kind = ""
        data = self.file_bytes(rest)
        if data is None:
            self.text(404, "not found\n")
            return
        if kind == "nolength":
            self.head200(None, close=True)
            self.wfile.write(data)
            self.close_connection = True
        elif kind == "cut":
            self.head200(len(data), close=True)
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            self.connection.shutdown(socket.SHUT_RDWR)
            self.close_connection = True
        elif kind == "slow":
            self.head200(len(data))
            for start in range(0, len(data), 65536):
                self.wfile.write(data[start:start + 65536])
                self.wfile.flush()
                time.sleep(0.02)
        elif kind == "gate":
            self.head200(len(data))
            half = len(data) // 2
            self.wfile.write(data[:half])
            self.wfile.flush()
            gate = os.path.normpath(os.path.join(self.root, rest)) + ".open"
            end = time.monotonic() + STALL_SECONDS
            while not os.path.exists(gate) and time.monotonic() < end:
                time.sleep(0.02)
            self.wfile.write(data[half:])
        elif kind == "stallbody":
            self.head200(len(data))
            self.wfile.write(data[: len(data) // 2])
            self.hold()
        else:
            self.head200(len(data))
            self.wfile.write(data)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", required=True)
    parser.add_argument("--ports-file")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--parent-pid", type=int)
    args = parser.parse_args()

    Handler.root = os.path.abspath(args.root)
    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    line = "http %d" % server.server_address[1]
    if args.ports_file:
        tmp = args.ports_file + ".tmp"
        with open(tmp, "w") as f:
            f.write(line + "\n")
        os.replace(tmp, args.ports_file)
    print(line, flush=True)

    if args.parent_pid:
        def watch():
            # A killed parent may linger as a zombie; being handed to another parent is
            # the sure sign that it is gone.
            while os.getppid() == args.parent_pid:
                time.sleep(0.2)
            os._exit(0)
        threading.Thread(target=watch, daemon=True).start()

    server.serve_forever()


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        sys.exit(0)
