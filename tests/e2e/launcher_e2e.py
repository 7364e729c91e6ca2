"""The built program end to end: console, browser start, ports, failures.

Run one case with: BADGEWAY_BIN=build/badgeway BADGEWAY_PAGE=build/web/index.html \
    python3 -m unittest tests/e2e/launcher_e2e.py -k two_instances
"""
import http.client
import os
import re
import resource
import select
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
BINARY = os.environ.get("BADGEWAY_BIN", "build/badgeway")
PAGE = os.environ.get("BADGEWAY_PAGE", "build/web/index.html")
MESSAGE = re.compile(rb"Badgeway is running at http://127\.0\.0\.1:(\d+)/\nClose this window to quit\.\n")
FATAL_PORT = "Badgeway could not open a local port: "
FATAL_ACCEPT = "Badgeway could not accept connections: "

# A stand-in for the system's opener: records when it ran, with what, and
# which files it inherited, then talks on both of its outputs.
OPENER = r"""#!/bin/sh
dir=$(dirname "$0")
{
  date +%s.%N
  printf '%s\n' "$*"
  for f in /proc/$$/fd/*; do readlink "$f"; done
} > "$dir/record.tmp"
mv "$dir/record.tmp" "$dir/record"
echo "opener: chatter on standard output"
echo "opener: no method available" >&2
exit 3
"""


def project_version():
    """The version CMakeLists.txt sets: the one the program must give."""
    with open(os.path.join(ROOT, "CMakeLists.txt")) as f:
        return re.search(r"project\(Badgeway VERSION ([0-9.]+)", f.read()).group(1)


def page_bytes():
    with open(PAGE, "rb") as f:
        return f.read()


def opener_dir(test):
    """A folder holding only the stand-in opener; the caller puts it on PATH."""
    tmp = tempfile.TemporaryDirectory(prefix="badgeway-opener-")
    test.addCleanup(tmp.cleanup)
    path = os.path.join(tmp.name, "xdg-open")
    with open(path, "w") as f:
        f.write(OPENER)
    os.chmod(path, 0o755)
    return tmp.name


def read_record(folder, wait):
    """The stand-in's record, or None if it has not run within `wait` seconds."""
    path = os.path.join(folder, "record")
    deadline = time.monotonic() + wait
    while not os.path.exists(path):
        if time.monotonic() > deadline:
            return None
        time.sleep(0.02)
    with open(path) as f:
        when, args, *fds = f.read().splitlines()
    return float(when), args, fds


def read_until(stream, pattern, timeout=10):
    out = b""
    deadline = time.monotonic() + timeout
    while not pattern.search(out):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([stream], [], [], left)[0]:
            raise AssertionError(f"no console message within {timeout} s: {out!r}")
        chunk = os.read(stream.fileno(), 4096)
        if not chunk:
            raise AssertionError(f"the program ended before its message: {out!r}")
        out += chunk
    return out


def files_limit(limit):
    """A preexec_fn allowing the program `limit` descriptors, or any number for None."""
    def apply():
        if limit:
            resource.setrlimit(resource.RLIMIT_NOFILE, (limit, limit))
    return apply


def assert_fatal_line(test, err, prefix):
    """`err` is one line: `prefix` and the error's text."""
    lines = err.decode().splitlines(keepends=True)
    test.assertEqual(len(lines), 1, err)
    test.assertTrue(lines[0].startswith(prefix) and lines[0].endswith("\n"), err)
    test.assertGreater(len(lines[0].strip()), len(prefix), "the error's text is missing")


class Program:
    """The built program with PATH set to `path`, stopped at the end of the test."""

    def __init__(self, test, path, limit_files=None):
        env = dict(os.environ, PATH=path)
        # Standard input is open, so the descriptors a limit leaves are counted
        # the same however the tests are run.
        self.proc = subprocess.Popen([BINARY], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, preexec_fn=files_limit(limit_files))
        self.started = time.time()
        test.addCleanup(self.stop)
        self.stdout = read_until(self.proc.stdout, MESSAGE)
        self.port = int(MESSAGE.search(self.stdout).group(1))
        self.address = f"http://127.0.0.1:{self.port}/"

    def stop(self):
        """Ends the program; returns what it wrote after its message, and its standard error."""
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
        rest, err = self.proc.communicate(timeout=10)
        return rest, err


def get(port, path="/", method="GET"):
    """Status, headers and body of one request on a fresh connection."""
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    try:
        conn.request(method, path)
        r = conn.getresponse()
        return r.status, dict(r.getheaders()), r.read()
    finally:
        conn.close()


class Launcher(unittest.TestCase):
    def test_console_message_and_page_at_the_printed_port(self):
        program = Program(self, opener_dir(self))
        self.assertRegex(program.stdout.decode(), r"\A" + MESSAGE.pattern.decode() + r"\Z")
        status, headers, body = get(program.port)
        self.assertEqual((status, headers["Content-Type"], headers["Cache-Control"]),
                         (200, "text/html; charset=utf-8", "no-store"))
        self.assertEqual(body, page_bytes())
        self.assertEqual(get(program.port, "/favicon.ico")[0], 404)
        # Requests print nothing.
        self.assertEqual(program.stop(), (b"", b""))

    def test_opener_gets_the_address_200ms_after_start_and_nothing_of_ours(self):
        folder = opener_dir(self)
        program = Program(self, f"{folder}:{os.environ['PATH']}")
        record = read_record(folder, wait=5)
        self.assertIsNotNone(record, "the opener was not started")
        when, args, fds = record
        self.assertEqual(args, program.address)
        self.assertGreaterEqual(when - program.started, 0.2)
        # Neither the listener nor any connection leaks into the opener (and
        # so into a browser it starts, which would hold our port).
        self.assertEqual([fd for fd in fds if fd.startswith("socket:")], [])
        self.assertEqual(get(program.port)[0], 200)
        # The opener's own output does not reach our console.
        self.assertEqual(program.stop(), (b"", b""))

    def test_two_instances_hold_two_ports_and_both_serve(self):
        folder = opener_dir(self)
        first = Program(self, folder)
        second = Program(self, folder)
        self.assertNotEqual(first.port, second.port)
        for program in (first, second):
            self.assertEqual(get(program.port)[2], page_bytes())

    def test_without_an_opener_it_serves_and_stays_quiet(self):
        empty = tempfile.TemporaryDirectory(prefix="badgeway-empty-")
        self.addCleanup(empty.cleanup)
        program = Program(self, empty.name)
        time.sleep(0.5)  # past the browser task
        self.assertEqual(get(program.port)[2], page_bytes())
        self.assertEqual(program.stop(), (b"", b""))

    def test_no_loopback_port_is_fatal_and_starts_no_browser(self):
        # In a network namespace of its own whose only ephemeral port is
        # already held, binding port 0 has nothing left to give.
        folder = opener_dir(self)
        child = r"""
import socket, subprocess, sys
with open("/proc/sys/net/ipv4/ip_local_port_range", "w") as f:
    f.write("40000 40000")
holder = socket.socket()
holder.bind(("127.0.0.1", 0))
r = subprocess.run([sys.argv[1]], env={"PATH": sys.argv[2]}, capture_output=True, timeout=10)
sys.stdout.buffer.write(repr((r.returncode, r.stdout, r.stderr)).encode())
"""
        done = subprocess.run(["unshare", "-n", sys.executable, "-c", child, os.path.abspath(BINARY), folder],
                              capture_output=True, timeout=30)
        self.assertEqual(done.returncode, 0, done.stderr.decode())
        status, out, err = eval(done.stdout)
        self.assertEqual(status, 1)
        self.assertEqual(out, b"")
        assert_fatal_line(self, err, FATAL_PORT)
        self.assertIsNone(read_record(folder, wait=0.5), "a browser was started")

    def test_version_and_usage_answer_at_once_and_start_no_browser(self):
        folder = opener_dir(self)
        version = f"Badgeway {project_version()}\n".encode()
        cases = [(["--version"], 0, version), (["--help"], 2, None), (["--version", "--version"], 2, None),
                 (["serve"], 2, None), ([""], 2, None)]
        for args, status, out in cases:
            with self.subTest(args=args):
                done = subprocess.run([BINARY, *args], env=dict(os.environ, PATH=folder), capture_output=True,
                                      timeout=10)
                self.assertEqual(done.returncode, status)
                if out:
                    self.assertEqual((done.stdout, done.stderr), (out, b""))
                else:
                    # One line of usage on standard error, nothing on standard output.
                    self.assertEqual(done.stdout, b"")
                    self.assertRegex(done.stderr, rb"\AUsage: badgeway \[--version\][^\n]*\n\Z")
        self.assertIsNone(read_record(folder, wait=0.5), "a browser was started")

    def test_fifty_idle_connections_do_not_delay_a_fresh_get(self):
        program = Program(self, opener_dir(self))
        idle = []
        for i in range(50):
            s = socket.create_connection(("127.0.0.1", program.port), timeout=5)
            if i % 2:
                s.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n")  # half a request
            idle.append(s)
        self.addCleanup(lambda: [s.close() for s in idle])
        status, _, body = get(program.port)
        self.assertEqual((status, body), (200, page_bytes()))

    def test_running_out_of_descriptors_is_fatal_at_start_and_passes_while_serving(self):
        # With 4 descriptors the event loop cannot make its own, with 7 none is
        # left for a connection; with 8 there are none for the further cores'
        # loops, with 24 there are, and 40 connections run out of them either way.
        cases = [(4, FATAL_PORT), (7, FATAL_ACCEPT), (8, None), (24, None)]
        for limit, fatal in cases:
            with self.subTest(limit=limit):
                if fatal:
                    done = subprocess.run([BINARY], env=dict(os.environ, PATH=opener_dir(self)),
                                          stdin=subprocess.DEVNULL, capture_output=True, timeout=10,
                                          preexec_fn=files_limit(limit))
                    self.assertEqual(done.returncode, 1, done.stderr)
                    assert_fatal_line(self, done.stderr, fatal)
                    continue
                program = Program(self, opener_dir(self), limit_files=limit)
                held = [socket.create_connection(("127.0.0.1", program.port), timeout=5) for _ in range(40)]
                for s in held:
                    s.close()
                self.assertEqual(get(program.port)[0], 200)
                self.assertIsNone(program.proc.poll())


if __name__ == "__main__":
    unittest.main()
