#!/usr/bin/env python3
"""Serves a built page folder on a loopback address and prints that address.

Only 127.0.0.1 is ever bound, on the given port or a free one. With --result FILE the server also
takes one POST to /result from the page (a test page's report), writes its body to FILE and
stops; --timeout bounds how long it waits for that (exit code 3 when it runs out). Without
--result it serves until stopped.

Usage: serve.py DIR [--port N] [--result FILE] [--timeout SECONDS]
"""

import argparse
import functools
import http.server
import pathlib
import sys
import threading


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".data": "application/octet-stream",
    }

    def end_headers(self):
        # A rebuilt page must never be mixed with a cached one.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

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


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder", type=pathlib.Path)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--result", type=pathlib.Path)
    parser.add_argument("--timeout", type=float, default=120.0)
    args = parser.parse_args()
    if not args.folder.is_dir():
        print(f"serve.py: no folder {args.folder}", file=sys.stderr)
        return 2

    handler = functools.partial(Handler, directory=str(args.folder))
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler)
    except OSError as error:
        print(f"serve.py: cannot listen on 127.0.0.1:{args.port}: {error.strerror}", file=sys.stderr)
        return 2
    server.daemon_threads = True
    server.result_file = args.result
    server.result_taken = threading.Event()
    print(f"http://127.0.0.1:{server.server_address[1]}/", flush=True)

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
