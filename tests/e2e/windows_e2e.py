"""badgeway.exe under Wine: its console message, the same HTTP surface, and
the draft kept in the user's local application data.

BADGEWAY_EXE names the Windows build, BADGEWAY_PAGE the page it must serve.
Each run makes a Wine prefix of its own in a temporary folder and removes it.
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

from launcher_e2e import (PAGE, get, keep_draft, opener_dir, page_bytes, read_record, read_until, served_page, sha256,
                          token_of)

EXE = os.environ.get("BADGEWAY_EXE", "build-win/badgeway.exe")
# The C runtime writes Windows line ends to a console or a pipe.
MESSAGE = re.compile(rb"Badgeway is running at http://127\.0\.0\.1:(\d+)/\r\nClose this window to quit\.\r\n")
# Wine's first start in a new prefix can take half a minute on a busy machine.
FIRST_START = 90


class WindowsBuild(unittest.TestCase):
    def setUp(self):
        self.prefix = tempfile.mkdtemp(prefix="badgeway-wine-")
        self.env = dict(os.environ, WINEPREFIX=self.prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
        self.addCleanup(shutil.rmtree, self.prefix, ignore_errors=True)
        self.addCleanup(subprocess.run, ["wineserver", "-k"], env=self.env, stderr=subprocess.DEVNULL)

    def test_message_and_http_surface(self):
        # Make the prefix first, so that what the program writes is all there is.
        subprocess.run(["wineboot", "-i"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=FIRST_START, check=True)
        # Wine hands "start" on to the system opener; a stand-in records it.
        folder = opener_dir(self)
        with open(os.path.join(folder, "xdg-open"), "w") as f:
            # Written aside and moved in, so the test never reads a half-written record.
            f.write('#!/bin/sh\nd=$(dirname "$0")\nprintf "0\\n%s\\n" "$*" > "$d/record.tmp"\nmv "$d/record.tmp" "$d/record"\n')
        env = dict(self.env, PATH=f"{folder}:{os.environ['PATH']}")
        proc = subprocess.Popen(["wine", EXE], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(proc.kill)
        out = read_until(proc.stdout, MESSAGE, timeout=FIRST_START)
        self.assertRegex(out, rb"\A" + MESSAGE.pattern + rb"\Z")
        port = int(MESSAGE.search(out).group(1))
        address = f"http://127.0.0.1:{port}/"

        page = page_bytes()
        # The page as served carries the start's secret, 32 hex digits.
        served = len(page) + 32
        text = "text/plain; charset=utf-8"
        cases = [
            ("GET", "/", 200, page, "text/html; charset=utf-8", "no-store", None),
            ("HEAD", "/", 200, b"", "text/html; charset=utf-8", "no-store", None),
            ("GET", "/index.html", 301, b"", None, "no-store", "./"),
            ("GET", "/favicon.ico", 404, b"404 page not found\n", text, None, None),
            ("GET", "/web/index.html", 404, b"404 page not found\n", text, None, None),
        ]
        for method, path, status, body, ctype, cache, location in cases:
            with self.subTest(method=method, path=path):
                got_status, headers, got_body = get(port, path, method)
                self.assertEqual(got_status, status)
                self.assertEqual(served_page(got_body), body,
                                 f"not the bytes of {PAGE}: are both builds from the same sources?")
                self.assertEqual(headers.get("Content-Type"), ctype)
                self.assertEqual(headers.get("Cache-Control"), cache)
                self.assertEqual(headers.get("Location"), location)
                self.assertEqual(headers.get("Content-Length"), str(served if path == "/" else len(body)))
                self.assertEqual(headers.get("X-Frame-Options"), "DENY")

        # The draft goes to %LOCALAPPDATA%\Badgeway\draft\, written and renamed there.
        token = token_of(get(port)[2])
        picture = b"a picture kept under Wine"
        keep_draft(self, port, token, [picture], '{"format": 1}\n')
        folders = glob.glob(os.path.join(self.prefix, "drive_c", "users", "*", "AppData", "Local", "Badgeway", "draft"))
        self.assertEqual(len(folders), 1, "no draft folder in the local application data")
        self.assertEqual(sorted(os.listdir(folders[0])), sorted([sha256(picture), "manifest"]))
        with open(os.path.join(folders[0], "manifest"), "rb") as f:
            self.assertEqual(f.read(), f"{sha256(picture)}\n\n{{\"format\": 1}}\n".encode())

        # cmd /c start "" <address> reached the opener with the address intact.
        record = read_record(folder, wait=20)
        self.assertIsNotNone(record, "the browser was not started")
        self.assertEqual(record[1], address)

        proc.kill()
        rest, err = proc.communicate(timeout=10)
        self.assertEqual((rest, err), (b"", b""))


if __name__ == "__main__":
    if not os.path.exists(EXE):
        print(f"{EXE} is missing: make build-win builds it", file=sys.stderr)
        sys.exit(77)  # CTest's skip
    unittest.main()
