#!/usr/bin/env python3
"""Serves a built page folder on a loopback address and prints that address.

Binds 127.0.0.1 on the given port or a free one; only --lan binds every address, so that a phone
on the same network can open the page, and prints the machine's address on that network instead.
Every answer must be revalidated (a rebuilt page is never mixed with a cached one), and a
request for an unchanged file since a given time is answered "not modified" without its body;
a client that accepts gzip gets compressible files compressed, the page at its folder's address
("/") too, as a real host would send them.
With --result FILE the server also takes one POST to /result from the page (a test page's
report), writes its body to FILE and stops; --timeout bounds how long it waits for that (exit
code 3 when it runs out). Without --result it serves until stopped.

Usage: serve.py DIR [--port N] [--lan] [--result FILE] [--timeout SECONDS]
"""

import argparse
import email.utils
import functools
import gzip
import http.server
import os
import pathlib
import socket
import sys
import threading

# Already compressed, or too small to gain from it.
NOT_COMPRESSED = {".png", ".jpg", ".webm", ".ico"}
MIN_COMPRESSED = 1024


class Compressed:
    """The gzip bodies of the folder's files, made once per file version."""

    def __init__(self):
        self.lock = threading.Lock()
        self.bodies = {}  # path -> (mtime_ns, size, body)

    def body(self, path, stat):
        with self.lock:
            kept = self.bodies.get(path)
            if kept and kept[:2] == (stat.st_mtime_ns, stat.st_size):
                return kept[2]
        body = gzip.compress(pathlib.Path(path).read_bytes(), compresslevel=6, mtime=0)
        with self.lock:
            self.bodies[path] = (stat.st_mtime_ns, stat.st_size, body)
        return body


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".data": "application/octet-stream",
        ".webmanifest": "application/manifest+json",
    }

    def end_headers(self):
        # A rebuilt page must never be mixed with a cached one: each use asks the server again.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def send_head(self):
        """Files a gzip-accepting client asks for are sent compressed; the rest as the standard
        handler sends them (which also answers "not modified")."""
        path = self.translate_path(self.path)
        # A folder's address ("/", the page itself) is its index page, compressed as the other
        # files are; a folder without one, or an address without its slash, goes the standard way
        # (a listing, a redirect).
        if os.path.isdir(path) and self.path.split("?", 1)[0].split("#", 1)[0].endswith("/"):
            index = os.path.join(path, "index.html")
            if os.path.isfile(index):
                path = index
        accepts = "gzip" in self.headers.get("Accept-Encoding", "")
        if not accepts or not os.path.isfile(path) or self.headers.get("Range"):
            return super().send_head()
        stat = os.stat(path)
        if stat.st_size < MIN_COMPRESSED or os.path.splitext(path)[1] in NOT_COMPRESSED:
            return super().send_head()
        modified = email.utils.formatdate(stat.st_mtime, usegmt=True)
        since = self.headers.get("If-Modified-Since")
        if since:
            try:
                if int(stat.st_mtime) <= email.utils.parsedate_to_datetime(since).timestamp():
                    self.send_response(304)
                    self.send_header("Last-Modified", modified)
                    self.send_header("Vary", "Accept-Encoding")
                    self.end_headers()
                    return None
            except (TypeError, ValueError, IndexError, OverflowError):
                pass
        body = self.server.compressed.body(path, stat)
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Last-Modified", modified)
        self.end_headers()
        return _Body(body)

    def do_POST(self):
        result = self.server.result_file
        if self.path != "/result" or result is None or self.server.result_taken.is_set():
            self.send_error(404)
            return
        length = int(self.headers.get("Content-Length") or 0)
        result.write_bytes(self.rfile.read(min(length, 1 << 20)))
        self.send_response(204)
        self.end_headers()
        self.server.result_taken.set()

    def log_message(self, format, *args):
        pass


class _Body:
    """A response body in memory, read as the standard handler reads a file."""

    def __init__(self, data):
        self.data = data

    def read(self, size=-1):
        data, self.data = (self.data, b"") if size < 0 else (self.data[:size], self.data[size:])
        return data

    def close(self):
        pass


def lan_address():
    """This machine's address on the network its default route leads to (a UDP socket's
    connect sends nothing, it only picks the interface)."""
    probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        probe.connect(("192.0.2.1", 9))  # a documentation address: never reached
        return probe.getsockname()[0]
    except OSError:
        return None
    finally:
        probe.close()


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder", type=pathlib.Path)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--lan", action="store_true",
                        help="bind every address, for a phone on the same network")
    parser.add_argument("--result", type=pathlib.Path)
    parser.add_argument("--timeout", type=float, default=120.0)
    args = parser.parse_args()
    if not args.folder.is_dir():
        print(f"serve.py: no folder {args.folder}", file=sys.stderr)
        return 2

    host = "127.0.0.1"
    shown = host
    if args.lan:
        shown = lan_address()
        if shown is None:
            print("serve.py: --lan: this machine has no network address", file=sys.stderr)
            return 2
        host = "0.0.0.0"
    handler = functools.partial(Handler, directory=str(args.folder))
    try:
        server = http.server.ThreadingHTTPServer((host, args.port), handler)
    except OSError as error:
        print(f"serve.py: cannot listen on {host}:{args.port}: {error.strerror}", file=sys.stderr)
        return 2
    server.daemon_threads = True
    server.compressed = Compressed()
    server.result_file = args.result
    server.result_taken = threading.Event()
    print(f"http://{shown}:{server.server_address[1]}/", flush=True)

    if args.result is None:
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
        return 0
    threading.Thread(target=server.serve_forever, daemon=True).start()
    taken = server.result_taken.wait(args.timeout)
    server.shutdown()
    return 0 if taken else 3


if __name__ == "__main__":
    sys.exit(main())
