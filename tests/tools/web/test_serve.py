"""tools/web/serve.py: the loopback server the browser pages are served from.

Contract: binds 127.0.0.1 only (a free port unless one is given; every address only with --lan,
then printing the machine's network address) and prints the address as its first line; serves
the folder's files, WebAssembly as application/wasm, each use revalidated ("not modified" for an
unchanged file), compressible files gzipped for a client that accepts it; with
--result FILE it takes one POST to /result, writes the body to FILE and exits 0, or exits 3 when
--timeout passes first; a missing folder or a taken port is one line and exit code 2.
"""

import pathlib
import email.utils
import gzip
import socket
import subprocess
import sys
import tempfile
import unittest
import urllib.error
import urllib.request

SCRIPT = pathlib.Path(__file__).resolve().parents[3] / "tools" / "web" / "serve.py"

# Straight to the loopback server, whatever proxy the environment names.
urllib.request.install_opener(urllib.request.build_opener(urllib.request.ProxyHandler({})))


class NoRedirect(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *args):
        return None


class Server:
    def __init__(self, folder, *options):
        self.process = subprocess.Popen([sys.executable, str(SCRIPT), str(folder), *options],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.url = self.process.stdout.readline().strip()

    def wait(self):
        try:
            return self.process.wait(timeout=30)
        finally:
            self.process.stdout.close()
            self.process.stderr.close()

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.wait()


class ServeTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = pathlib.Path(self.folder.name)
        (self.root / "page.wasm").write_bytes(b"\0asm\1\0\0\0")
        (self.root / "index.html").write_text("<!doctype html>")

    def tearDown(self):
        self.folder.cleanup()

    def test_serves_files_on_loopback(self):
        server = Server(self.root)
        try:
            self.assertRegex(server.url, r"^http://127\.0\.0\.1:\d+/$")
            cases = [("page.wasm", "application/wasm", b"\0asm\1\0\0\0"),
                     ("index.html", "text/html", b"<!doctype html>")]
            for name, kind, body in cases:
                with self.subTest(name), urllib.request.urlopen(server.url + name, timeout=10) as r:
                    self.assertEqual(r.headers["Content-Type"], kind)
                    self.assertEqual(r.headers["Cache-Control"], "no-cache")
                    self.assertEqual(r.read(), body)
            with self.assertRaises(urllib.error.HTTPError) as missing:
                urllib.request.urlopen(server.url + "absent.js", timeout=10)
            self.assertEqual(missing.exception.code, 404)
            # Without --result there is nothing to post to.
            with self.assertRaises(urllib.error.HTTPError) as post:
                urllib.request.urlopen(server.url + "result", data=b"x", timeout=10)
            self.assertEqual(post.exception.code, 404)
        finally:
            server.stop()

    def test_compresses_for_gzip_clients_and_answers_not_modified(self):
        big = b"popfield " * 2000
        (self.root / "page.data").write_bytes(big)
        (self.root / "icon.png").write_bytes(b"\x89PNG" + b"\0" * 4000)
        server = Server(self.root)
        try:
            def get(name, **headers):
                request = urllib.request.Request(server.url + name, headers=headers)
                try:
                    with urllib.request.urlopen(request, timeout=10) as r:
                        return r.status, r.headers, r.read()
                except urllib.error.HTTPError as error:
                    return error.code, error.headers, error.read()

            status, headers, body = get("page.data", **{"Accept-Encoding": "gzip, br"})
            self.assertEqual((status, headers["Content-Encoding"]), (200, "gzip"))
            self.assertEqual(int(headers["Content-Length"]), len(body))
            self.assertLess(len(body), len(big) // 10)
            self.assertEqual(gzip.decompress(body), big)
            status, headers, body = get("page.data")
            self.assertEqual((status, headers["Content-Encoding"], body), (200, None, big))
            # Already compressed pictures and tiny files go as they are.
            for name in ("icon.png", "index.html"):
                status, headers, _ = get(name, **{"Accept-Encoding": "gzip"})
                self.assertEqual((status, headers["Content-Encoding"]), (200, None), name)

            modified = headers["Last-Modified"]
            later = email.utils.formatdate(email.utils.parsedate_to_datetime(modified).timestamp()
                                           + 60, usegmt=True)
            earlier = "Mon, 01 Jan 2001 00:00:00 GMT"
            for encoding in ("gzip", "identity"):
                with self.subTest(encoding):
                    status, _, body = get("page.data", **{"Accept-Encoding": encoding,
                                                          "If-Modified-Since": later})
                    self.assertEqual((status, body), (304, b""))
                    status, _, _ = get("page.data", **{"Accept-Encoding": encoding,
                                                       "If-Modified-Since": earlier})
                    self.assertEqual(status, 200)
                    status, _, _ = get("page.data", **{"Accept-Encoding": encoding,
                                                       "If-Modified-Since": "yesterday"})
                    self.assertEqual(status, 200)
        finally:
            server.stop()

    def test_a_folder_address_is_its_index_page_compressed(self):
        page = "<!doctype html><title>popfield</title>" + "<p>popfield</p>" * 200
        (self.root / "index.html").write_text(page)
        (self.root / "sub").mkdir()
        (self.root / "sub" / "index.html").write_text(page)
        (self.root / "empty").mkdir()
        server = Server(self.root)
        try:
            for name in ("", "sub/", "?seed=1"):
                with self.subTest(name):
                    request = urllib.request.Request(server.url + name,
                                                     headers={"Accept-Encoding": "gzip"})
                    with urllib.request.urlopen(request, timeout=10) as r:
                        self.assertEqual(r.headers["Content-Encoding"], "gzip")
                        self.assertEqual(r.headers["Content-Type"], "text/html")
                        self.assertEqual(gzip.decompress(r.read()).decode(), page)
            # A folder without a page is listed as before; one without its slash is sent to it.
            with urllib.request.urlopen(server.url + "empty/", timeout=10) as r:
                self.assertEqual(r.status, 200)
            opener = urllib.request.build_opener(urllib.request.ProxyHandler({}), NoRedirect())
            with self.assertRaises(urllib.error.HTTPError) as moved:
                opener.open(server.url + "sub", timeout=10)
            self.assertEqual(moved.exception.code, 301)
        finally:
            server.stop()

    def test_lan_binds_every_address_and_names_the_network_one(self):
        server = Server(self.root, "--lan")
        try:
            if server.url == "":
                self.skipTest("this machine has no network address")
            self.assertRegex(server.url, r"^http://\d+\.\d+\.\d+\.\d+:\d+/$")
            self.assertNotIn("127.0.0.1", server.url)
            port = server.url.rsplit(":", 1)[1].rstrip("/")
            # Bound to every address: loopback answers too.
            with urllib.request.urlopen(f"http://127.0.0.1:{port}/index.html", timeout=10) as r:
                self.assertEqual(r.status, 200)
        finally:
            server.stop()

    def test_takes_one_result_and_stops(self):
        result = self.root / "result.txt"
        server = Server(self.root, "--result", str(result), "--timeout", "30")
        try:
            with urllib.request.urlopen(server.url + "result", data=b"smoke: done 0 failed\n",
                                        timeout=10) as response:
                self.assertEqual(response.status, 204)
            self.assertEqual(server.wait(), 0)
            self.assertEqual(result.read_text(), "smoke: done 0 failed\n")
        finally:
            server.stop()

    def test_times_out_without_a_result(self):
        server = Server(self.root, "--result", str(self.root / "result.txt"), "--timeout", "0.5")
        self.assertEqual(server.wait(), 3)
        self.assertFalse((self.root / "result.txt").exists())

    def test_bad_folder_or_port_is_one_line(self):
        taken = socket.socket()
        taken.bind(("127.0.0.1", 0))
        taken.listen()
        try:
            cases = [("missing folder", [str(self.root / "absent")]),
                     ("taken port", [str(self.root), "--port", str(taken.getsockname()[1])])]
            for name, arguments in cases:
                with self.subTest(name):
                    run = subprocess.run([sys.executable, str(SCRIPT), *arguments],
                                         capture_output=True, text=True, timeout=30)
                    self.assertEqual(run.returncode, 2)
                    self.assertEqual(run.stdout, "")
                    self.assertEqual(len(run.stderr.splitlines()), 1, run.stderr)
        finally:
            taken.close()


if __name__ == "__main__":
    unittest.main()
