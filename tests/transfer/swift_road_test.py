#!/usr/bin/python3
"""The object-storage road against a real Swift on loopback.

Starts one Swift (scripts/swift-server.sh, in a temporary folder, on a free
port base), drives the storage helper swift_agent.py over its framed channel
the way the programs do (start handshake, authentication, every command with
its replies, progress and cancel), puts a plain and an encrypted writer-made
target into the store with the test uploader and checks the layout that the
container lists. Swift is stopped at the end, also when a test fails.

    swift_road_test.py --source TREE --package DIR --writer WRITE_TEST_TARGET [unittest args]

The helper runs the way the programs start it: DIR/python3 with
DIR/target/addon/vevaduvor_swift/python/swift_agent.py, DIR being a package
folder of the build.
"""

import argparse
import json
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

PYTHON = "/usr/bin/python3"
SEGMENT = 104857600
SECRET_ENV = ("VEVADUVOR_SECRET_KEY", "VEVADUVOR_PREAUTHTOKEN")

SOURCE = PACKAGE = WRITER = WORK = None
SWIFT = {}


def agent_path():
    return os.path.join(PACKAGE, "target", "addon", "vevaduvor_swift", "python", "swift_agent.py")


def helper_python():
    return os.path.join(PACKAGE, "python3")


def helper_env(**over):
    """The environment the programs give a helper; over's None values drop a variable."""
    env = {k: v for k, v in os.environ.items() if not k.startswith(("ST_", "VEVADUVOR_"))}
    env.update({
        "LANG": "en_US.utf8",
        "VEVADUVOR_AUTH_URL": SWIFT["ST_AUTH"],
        "VEVADUVOR_ACCESS_KEY": SWIFT["ST_USER"].split(":", 1)[1],
        "VEVADUVOR_SECRET_KEY": SWIFT["ST_KEY"],
        "VEVADUVOR_TENANT_ID": SWIFT["ST_USER"].split(":", 1)[0],
        "VEVADUVOR_RETRIES": "5",  # what the programs hand their helpers
        "VEVADUVOR_PREAUTHURL": "",
        "VEVADUVOR_PREAUTHTOKEN": "",
    })
    for key, value in over.items():
        if value is None:
            env.pop(key, None)
        else:
            env[key] = value
    return env


class Helper:
    """The program's end of one helper: a socket pair, 4-byte lengths in host order."""

    def __init__(self, **env):
        self.env = helper_env(**env)
        self.sock, child = socket.socketpair()
        self.log = tempfile.TemporaryFile()
        self.proc = subprocess.Popen([helper_python(), agent_path()], stdin=child, stdout=child, stderr=self.log,
                                     env=self.env, close_fds=True)
        child.close()
        self.sock.settimeout(60)

    def _read_exactly(self, n):
        data = b""
        while len(data) < n:
            got = self.sock.recv(n - len(data))
            if not got:
                return None
            data += got
        return data

    def read_text(self):
        head = self._read_exactly(4)
        if head is None:
            return None
        (length,) = struct.unpack("=I", head)
        body = self._read_exactly(length) if length else b""
        return None if body is None else body.decode()

    def read(self):
        text = self.read_text()
        return None if text is None else json.loads(text)

    def send_text(self, text):
        data = text.encode()
        self.sock.sendall(struct.pack("=I", len(data)) + data)

    def send(self, request):
        self.send_text(json.dumps(request, separators=(",", ":")))

    def call(self, request):
        """All replies of one request: progress replies, then the last."""
        self.send(request)
        replies = []
        while True:
            reply = self.read()
            if reply is None:
                raise AssertionError("helper closed the channel during %s" % request.get("fn"))
            replies.append(reply)
            if reply.get("complete") is not False:
                return replies

    def last(self, request):
        return self.call(request)[-1]

    def start(self):
        return self.read_text()

    def close(self):
        if self.proc.returncode is None or not self.log.closed:
            self.sock.close()
            try:
                self.proc.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                raise
            finally:
                self.log_text = self.stderr_text()
                self.log.close()
        return self.proc.returncode

    def stderr_text(self):
        if self.log.closed:
            return self.log_text
        self.log.seek(0)
        return self.log.read().decode(errors="replace")


def started_helper(testcase, **env):
    helper = Helper(**env)
    testcase.addCleanup(helper.close)
    testcase.assertEqual(helper.start(), "start", helper.stderr_text())
    return helper


def write_file(path, data):
    with open(path, "wb") as f:
        f.write(data)
    return path


def read_file(path):
    with open(path, "rb") as f:
        return f.read()


def sparse_file(path, size, marks):
    """A sparse file of size bytes with the given bytes at their offsets."""
    with open(path, "wb") as f:
        f.truncate(size)
        for offset, data in marks.items():
            f.seek(offset)
            f.write(data)
    return path


def listing(helper, container, prefix, delimiter=None):
    names, marker = [], None
    while True:
        request = {"fn": "listObjects", "container": container, "Prefix": prefix}
        if marker:
            request["Marker"] = marker
        if delimiter:
            request["Delimiter"] = delimiter
        reply = helper.last(request)
        assert reply["success"], reply
        names += [f["Name"] for f in reply.get("folder", [])] + [f["Name"] for f in reply.get("file", [])]
        marker = reply.get("NextMarker")
        if not marker:
            return names


def is_segment_name(rel):
    """Relative to its object: <time stamp>/<total>/<segment size>/<index>."""
    parts = rel.split("/")
    if len(parts) != 4:
        return False
    try:
        float(parts[0])
        total, size, _ = int(parts[1]), int(parts[2]), int(parts[3])
    except ValueError:
        return False
    return total > SEGMENT and size == SEGMENT


class HelperStartTest(unittest.TestCase):
    def test_handshake_and_auth_info(self):
        helper = started_helper(self)
        info = helper.last({"fn": "getAuthInfo"})
        self.assertTrue(info["success"], info)
        self.assertTrue(info["endpoint"].startswith(SWIFT["ST_AUTH"].split("/auth/")[0] + "/v1/AUTH_"), info)
        self.assertTrue(info["token"])
        request = urllib.request.Request(info["endpoint"], method="HEAD", headers={"X-Auth-Token": info["token"]})
        with urllib.request.urlopen(request, timeout=10) as answer:
            self.assertIn(answer.status, (200, 204))
        self.assertEqual(helper.last({"fn": "getAuth"}), {"success": True})
        again = helper.last({"fn": "getAuthInfo"})
        self.assertTrue(again["success"] and again["token"], again)

    def test_refused_starts_name_their_cause_and_no_secret(self):
        secret = "Wrong-Secret-0451"
        closed = socket.socket()
        closed.bind(("127.0.0.1", 0))
        dead_url = "http://127.0.0.1:%d/auth/v1.0" % closed.getsockname()[1]
        closed.close()
        cases = [
            # A refused log-in carries the phrase that gives the program's refused-authentication code.
            ("wrong key", {"VEVADUVOR_SECRET_KEY": secret}, "is not a valid base64 string"),
            ("unknown user", {"VEVADUVOR_ACCESS_KEY": "nobody", "VEVADUVOR_SECRET_KEY": secret},
             "is not a valid base64 string"),
            ("empty key", {"VEVADUVOR_SECRET_KEY": ""}, "missing connection settings"),
            ("no settings", {k: None for k in ("VEVADUVOR_AUTH_URL", "VEVADUVOR_SECRET_KEY")},
             "missing connection settings"),
            ("store away", {"VEVADUVOR_AUTH_URL": dead_url, "VEVADUVOR_SECRET_KEY": secret}, "(-4)"),
        ]
        for what, env, expected in cases:
            with self.subTest(what):
                helper = Helper(**env)
                first = helper.start()
                self.assertNotEqual(first, "start")
                self.assertIn(expected, first)
                if "base64" not in expected:
                    self.assertNotIn("is not a valid base64 string", first, "not a refused log-in")
                self.assertIsNone(helper.read_text(), "the helper ends after a refused start")
                self.assertNotEqual(helper.close(), 0)
                log = helper.stderr_text()
                self.assertIn("not started", log)
                self.assertNotIn(secret, log + first)

    def test_preauth_endpoint_and_token_serve_the_next_helper(self):
        info = started_helper(self).last({"fn": "getAuthInfo"})
        # The credentials are wrong: only the handed-on token can work.
        helper = started_helper(self, VEVADUVOR_SECRET_KEY="not-the-key", VEVADUVOR_PREAUTHURL=info["endpoint"],
                                VEVADUVOR_PREAUTHTOKEN=info["token"])
        self.assertTrue(helper.last({"fn": "listContainers"})["success"])
        self.assertEqual(helper.last({"fn": "getAuthInfo"})["token"], info["token"])

    def test_credentials_are_scrubbed_from_what_the_helper_starts(self):
        probe = (
            "import os, subprocess, sys\n"
            "sys.path.insert(0, os.path.dirname(sys.argv[1]))\n"
            "import swift_agent\n"
            "swift_agent.read_settings(os.environ)\n"
            "sys.stdout.write(subprocess.run(['env'], capture_output=True, text=True).stdout)\n")
        env = helper_env(VEVADUVOR_SECRET_KEY="Scrub-Me-77", VEVADUVOR_PREAUTHTOKEN="Token-Scrub-88")
        out = subprocess.run([PYTHON, "-c", probe, agent_path()], env=env, capture_output=True, text=True,
                             check=True).stdout
        self.assertNotIn("VEVADUVOR_", out)
        self.assertNotIn("Scrub-Me-77", out)
        self.assertNotIn("Token-Scrub-88", out)
        self.assertIn("LANG=en_US.utf8", out)

    def test_insecure_is_warned_at_every_start(self):
        for _ in range(2):
            helper = started_helper(self, OPENSTACK_INSECURE="yes")
            helper.close()
            self.assertIn("certificate checks of the store are off", helper.stderr_text())
        helper = started_helper(self)
        helper.close()
        self.assertNotIn("certificate checks", helper.stderr_text())

    def test_settings_from_the_environment(self):
        sys.path.insert(0, os.path.dirname(agent_path()))
        import swift_agent
        bundle = os.path.join(WORK, "bundle.pem")
        write_file(bundle, b"")
        debian = swift_agent.DEBIAN_CA_FILE if os.path.isfile(swift_agent.DEBIAN_CA_FILE) else swift_agent.DEBIAN_CA_DIR
        cases = [
            ("defaults", {}, (debian, False, 0, 0)),
            ("cert file", {"SSL_CERT_FILE": bundle}, (bundle, False, 0, 0)),
            ("missing cert file", {"SSL_CERT_FILE": bundle + ".none"}, (debian, False, 0, 0)),
            ("cert folder", {"SSL_CERT_FILE": "", "SSL_CERT_DIR": WORK}, (WORK, False, 0, 0)),
            ("insecure", {"OPENSTACK_INSECURE": "yes"}, (debian, True, 0, 0)),
            ("insecure only for yes", {"OPENSTACK_INSECURE": "1"}, (debian, False, 0, 0)),
            ("retries and speed", {"VEVADUVOR_RETRIES": "5", "MAX_SEND_SPEED": "2"}, (debian, False, 5, 2048)),
            ("bad numbers", {"VEVADUVOR_RETRIES": "x", "MAX_SEND_SPEED": "-3"}, (debian, False, 0, 0)),
        ]
        for what, env, expected in cases:
            with self.subTest(what):
                environ = {"VEVADUVOR_SECRET_KEY": "k3y", "PATH": "/usr/bin"}
                environ.update(env)
                settings = swift_agent.read_settings(environ)
                self.assertEqual((settings.cacert, settings.insecure, settings.retries, settings.max_send_speed),
                                 expected)
                self.assertEqual(sorted(environ), sorted(k for k in ["PATH"] + list(env)
                                                         if not k.startswith("VEVADUVOR_")))
        for url, version in (("http://h/auth/v1.0", "1"), ("https://h:5000/v2.0/", "2.0"), ("https://h/v3", "3")):
            self.assertEqual(swift_agent.auth_version_of(url), version)

    def test_no_secret_in_replies_or_log(self):
        info = started_helper(self).last({"fn": "getAuthInfo"})
        stale = "AUTH_tk-Stale-Token-4711"
        helper = started_helper(self, VEVADUVOR_SECRET_KEY="Wrong-Key-4711", VEVADUVOR_PREAUTHURL=info["endpoint"],
                                VEVADUVOR_PREAUTHTOKEN=stale)
        reply = helper.last({"fn": "headContainer", "container": "objects"})
        self.assertEqual((reply["success"], reply["error_code"]), (False, 401))
        helper.close()
        text = json.dumps(reply) + helper.stderr_text()
        self.assertIn("headContainer failed", text)
        for secret in (stale, "Wrong-Key-4711", info["token"]):
            self.assertNotIn(secret, text)

    def test_user_agent_reaches_the_store(self):
        helper = started_helper(self, OVRE_USER_AGENT="VarnelRoadTest/3.0")
        self.assertTrue(helper.last({"fn": "listContainers"})["success"])
        # The proxy logs a request once it has answered it.
        for _ in range(50):
            with open(os.path.join(WORK, "swift", "log", "proxy.log"), errors="replace") as log:
                if "VarnelRoadTest/3.0" in log.read():
                    return
            time.sleep(0.1)
        self.fail("no request with the helper's user agent in the proxy log")

    def test_bad_requests_fail_and_the_helper_serves_on(self):
        helper = started_helper(self)
        for text in ("not json", "[1,2]", '{"fn":"noSuchCommand"}', '{"fn":"headObject","container":"c"}',
                     '{"fn":"getObject","container":"c","name":"n","fileOutput":"relative/path"}',
                     '{"fn":"headBackupService"}'):
            with self.subTest(text):
                helper.send_text(text)
                reply = helper.read()
                self.assertFalse(reply["success"])
                self.assertEqual(reply["error_code"], 400)
        self.assertTrue(helper.last({"fn": "listContainers"})["success"])

    def test_closed_channel_ends_the_helper(self):
        helper = Helper()
        self.assertEqual(helper.start(), "start")
        self.assertEqual(helper.close(), 0)


class HelperObjectsTest(unittest.TestCase):
    container = "objects"

    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(dir=WORK)
        cls.helper = Helper()
        assert cls.helper.start() == "start"
        reply = cls.helper.last({"fn": "putContainer", "container": cls.container})
        assert reply["success"] or reply["error_code"] == 202, reply

    @classmethod
    def tearDownClass(cls):
        cls.helper.close()

    def put(self, name, data):
        path = write_file(os.path.join(self.dir, "put.bin"), data)
        return self.helper.call({"fn": "putObject", "container": self.container, "name": name, "fileInput": path})

    def get(self, name, **extra):
        out = os.path.join(self.dir, "got.bin")
        if os.path.exists(out):
            os.unlink(out)
        request = {"fn": "getObject", "container": self.container, "name": name, "fileOutput": out}
        request.update(extra)
        replies = self.helper.call(request)
        return replies, (read_file(out) if os.path.exists(out) else None)

    def test_put_stat_get_of_small_and_empty_objects(self):
        for name, data in (("small/text", b"hello object store\n" * 5000), ("small/empty", b"")):
            with self.subTest(name):
                replies = self.put(name, data)
                last = replies[-1]
                self.assertTrue(last["success"], last)
                self.assertTrue(all(r["success"] and r["complete"] is False for r in replies[:-1]))
                self.assertTrue(all(r["uploaded"] <= len(data) for r in replies[:-1]))
                self.assertEqual(last["Properties"]["ContentLength"], len(data))
                head = self.helper.last({"fn": "headObject", "container": self.container, "name": name})
                self.assertEqual(head["Properties"]["ContentLength"], len(data))
                self.assertEqual(head["Properties"]["ETag"], last["Properties"]["ETag"])
                self.assertGreater(head["Properties"]["LastModified"], 1600000000)
                replies, got = self.get(name)
                self.assertTrue(replies[-1]["success"])
                self.assertEqual(got, data)
                self.assertEqual(replies[-1]["downloaded"], len(data))

    def test_ranged_downloads(self):
        data = bytes(range(256)) * 40
        self.put("ranged", data)
        for start, end in ((0, 0), (0, 99), (100, 10239), ("5", "5"), (10000, 10239), (10200, 20000)):
            with self.subTest(start=start, end=end):
                replies, got = self.get("ranged", RangeStart=start, RangeEnd=end)
                self.assertTrue(replies[-1]["success"], replies[-1])
                self.assertEqual(got, data[int(start):int(end) + 1])
        for start, end in ((5, 4), ("x", 3), (-1, 3)):
            with self.subTest(start=start, end=end):
                replies, got = self.get("ranged", RangeStart=start, RangeEnd=end)
                self.assertEqual(replies[-1]["error_code"], 400)

    def test_missing_object_and_container_give_404(self):
        for request in ({"fn": "headObject", "container": self.container, "name": "nowhere"},
                        {"fn": "headContainer", "container": "no-such-container"},
                        {"fn": "listObjects", "container": "no-such-container", "Prefix": ""}):
            with self.subTest(request["fn"]):
                reply = self.helper.last(request)
                self.assertFalse(reply["success"])
                self.assertEqual(reply["error_code"], 404)
        replies, got = self.get("nowhere")
        self.assertEqual(replies[-1]["error_code"], 404)
        self.assertIsNone(got, "nothing is written for a missing object")

    def test_download_never_writes_through_a_link(self):
        self.put("linked", b"payload")
        victim = write_file(os.path.join(self.dir, "victim"), b"untouched")
        link = os.path.join(self.dir, "link")
        os.symlink(victim, link)
        reply = self.helper.last({"fn": "getObject", "container": self.container, "name": "linked",
                                  "fileOutput": link})
        self.assertEqual((reply["success"], reply["error_code"]), (False, 1))
        self.assertEqual(read_file(victim), b"untouched")

    def test_listing_one_level_recursive_and_by_pages(self):
        for name in ("L/dir/a", "L/dir/b", "L/dir/sub/c", "L/top", "L/zz"):
            self.put(name, name.encode())
        reply = self.helper.last({"fn": "listObjects", "container": self.container, "Prefix": "L/",
                                  "Delimiter": "/"})
        self.assertEqual(reply["count"], 3)
        self.assertEqual([f["Name"] for f in reply["folder"]], ["L/dir/"])
        self.assertEqual([f["Name"] for f in reply["file"]], ["L/top", "L/zz"])
        top = reply["file"][0]["Properties"]
        self.assertEqual(top["ContentLength"], len("L/top"))
        head = self.helper.last({"fn": "headObject", "container": self.container, "name": "L/top"})
        self.assertEqual(top["LastModified"], head["Properties"]["LastModified"])
        self.assertEqual(top["ETag"], head["Properties"]["ETag"])
        self.assertNotIn("NextMarker", reply)
        everything = ["L/dir/a", "L/dir/b", "L/dir/sub/c", "L/top", "L/zz"]
        self.assertEqual(listing(self.helper, self.container, "L/"), everything)
        paged = started_helper(self, SWIFT_AGENT_PAGE_SIZE="2")
        first = paged.last({"fn": "listObjects", "container": self.container, "Prefix": "L/"})
        self.assertEqual((first["count"], first["NextMarker"]), (2, "L/dir/b"))
        self.assertEqual(listing(paged, self.container, "L/"), everything)
        self.assertEqual(listing(paged, self.container, "L/", "/"), ["L/dir/", "L/top", "L/zz"])
        # A page that ends on a folder goes on after everything below it.
        single = started_helper(self, SWIFT_AGENT_PAGE_SIZE="1")
        self.assertEqual(listing(single, self.container, "L/", "/"), ["L/dir/", "L/top", "L/zz"])
        empty = self.helper.last({"fn": "listObjects", "container": self.container, "Prefix": "L/none/"})
        self.assertEqual((empty["success"], empty["count"]), (True, 0))

    def test_delete_reports_each_object(self):
        self.put("D/one", b"1")
        replies = self.helper.call({"fn": "deleteLargeOrObjects", "container": self.container,
                                    "fileList": ["D/one", "D/missing"]})
        self.assertEqual(len(replies), 3)
        self.assertEqual(replies[0], {"success": True, "complete": False, "object": "D/one"})
        self.assertEqual((replies[1]["success"], replies[1]["error_code"], replies[1]["object"],
                          replies[1]["complete"]), (False, 404, "D/missing", False))
        self.assertEqual(replies[2], {"success": True, "complete": True})
        self.assertEqual(listing(self.helper, self.container, "D/"), [])

    def test_send_speed_limit(self):
        data = os.urandom(300 * 1024)
        helper = started_helper(self, MAX_SEND_SPEED="600")
        path = write_file(os.path.join(self.dir, "limited"), data)
        began = time.monotonic()
        replies = helper.call({"fn": "putObject", "container": self.container, "name": "S/limited",
                               "fileInput": path})
        self.assertTrue(replies[-1]["success"], replies[-1])
        self.assertGreaterEqual(time.monotonic() - began, 0.45, "300 KiB at 600 KiB/s take half a second")
        uploaded = [r["uploaded"] for r in replies[:-1]]
        self.assertTrue(uploaded, "a slow upload reports its progress")
        self.assertEqual(uploaded, sorted(set(uploaded)))
        self.assertLessEqual(uploaded[-1], len(data))
        self.assertEqual(self.get("S/limited")[1], data)

    def test_containers_and_regions(self):
        self.assertEqual(self.helper.last({"fn": "putContainer", "container": "made-here"}), {"success": True})
        again = self.helper.last({"fn": "putContainer", "container": "made-here"})
        self.assertEqual((again["success"], again["error_code"]), (False, 202))
        names = [c["Name"] for c in self.helper.last({"fn": "listContainers"})["container"]]
        self.assertIn("made-here", names)
        self.assertIn(self.container, names)
        self.assertEqual(self.helper.last({"fn": "listRegions"}), {"success": True, "region": []})

    def test_batch_upload_with_small_segments(self):
        small = write_file(os.path.join(self.dir, "b-small"), b"s" * 1000)
        large = write_file(os.path.join(self.dir, "b-large"), os.urandom(250000))
        replies = self.helper.call({"fn": "putLargeOrObjects", "container": self.container, "segmentSize": 100000,
                                    "uploadThreadNum": 1, "fileList": [{"name": "B/large", "fileInput": large},
                                                                       {"name": "B/small", "fileInput": small}]})
        segments = [r["segment_size"] for r in replies if r.get("object_complete") is False]
        self.assertEqual(segments, [100000, 100000, 50000])
        done = [r for r in replies if r.get("object_complete") is True and r.get("complete") is False]
        self.assertEqual([(r["object"], r["large_object"], r["Properties"]["ContentLength"]) for r in done],
                         [("B/large", True, 250000), ("B/small", False, 1000)])
        self.assertEqual(replies[-1], {"success": True, "complete": True})
        self.assertEqual(self.get("B/large")[1], read_file(large))
        names = listing(self.helper, self.container, "B/")
        self.assertEqual(len(names), 5)  # two objects and three segments below B/large/
        self.helper.call({"fn": "deleteLargeOrObjects", "container": self.container, "fileList": ["B/large"]})
        self.assertEqual(listing(self.helper, self.container, "B/"), ["B/small"])
        # A plain object in the place of a large one takes its segments along.
        self.helper.call({"fn": "putLargeObject", "container": self.container, "name": "B/small",
                          "fileInput": large, "segmentSize": 100000})
        self.assertEqual(len(listing(self.helper, self.container, "B/")), 4)
        self.put("B/small", b"small again")
        self.assertEqual(listing(self.helper, self.container, "B/"), ["B/small"])


class LargeObjectTest(unittest.TestCase):
    """Objects above 100 MiB (sparse files): segments, ranges, progress, cancel."""

    container = "large"
    size = SEGMENT + 1
    marks = {0: b"first", SEGMENT - 3: b"ABC", SEGMENT: b"Z"}
    stored = "S/Pool/0/0/8.bucket.1"  # stored once, for the downloads

    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(dir=WORK)
        cls.path = sparse_file(os.path.join(cls.dir, "big"), cls.size, cls.marks)
        cls.helper = Helper()
        assert cls.helper.start() == "start"
        cls.helper.last({"fn": "putContainer", "container": cls.container})
        cls.put_large(cls.stored)

    @classmethod
    def tearDownClass(cls):
        cls.helper.close()

    @classmethod
    def put_large(cls, name):
        return cls.helper.call({"fn": "putLargeObject", "container": cls.container, "name": name,
                                "fileInput": cls.path, "segmentSize": SEGMENT})

    def segments(self, name):
        below = [n[len(name) + 1:] for n in listing(self.helper, self.container, name + "/")]
        self.assertTrue(all(is_segment_name(rel) for rel in below), below)
        return below

    def test_large_object_segments_ranges_replace_and_delete(self):
        name = "T/Pool/0/0/9.bucket.1"
        replies = self.put_large(name)
        self.assertEqual([r["segment_size"] for r in replies[:-1]], [SEGMENT, 1])
        self.assertTrue(replies[-1]["large_object"])
        self.assertEqual(replies[-1]["Properties"]["ContentLength"], self.size)
        first = self.segments(name)
        self.assertEqual(len(first), 2)
        self.assertEqual(first[0].split("/")[1:], [str(self.size), str(SEGMENT), "00000000"])
        one_level = self.helper.last({"fn": "listObjects", "container": self.container, "Prefix": "T/Pool/0/0/",
                                      "Delimiter": "/"})
        self.assertEqual([f["Name"] for f in one_level["folder"]], [name + "/"])
        self.assertEqual([(f["Name"], f["Properties"]["ContentLength"]) for f in one_level["file"]], [(name, 0)])
        head = self.helper.last({"fn": "headObject", "container": self.container, "name": name})
        self.assertEqual(head["Properties"]["ContentLength"], self.size)

        out = os.path.join(self.dir, "part")
        for start, end, expected in ((SEGMENT, SEGMENT, b"Z"), (SEGMENT - 3, SEGMENT, b"ABCZ"), (0, 4, b"first")):
            with self.subTest(start=start):
                reply = self.helper.last({"fn": "getObject", "container": self.container, "name": name,
                                          "fileOutput": out, "RangeStart": str(start), "RangeEnd": str(end)})
                self.assertTrue(reply["success"], reply)
                self.assertEqual(read_file(out), expected)

        # Stored again, the object keeps only its new segments.
        time.sleep(0.01)
        self.put_large(name)
        second = self.segments(name)
        self.assertEqual(len(second), 2)
        self.assertNotEqual(first[0].split("/")[0], second[0].split("/")[0])

        replies = self.helper.call({"fn": "deleteLargeOrObjects", "container": self.container, "fileList": [name]})
        self.assertTrue(replies[-1]["success"])
        self.assertEqual(listing(self.helper, self.container, "T/"), [])

    def test_cancel_ends_a_large_download_within_a_second(self):
        helper = started_helper(self)
        out = os.path.join(self.dir, "cancelled")
        asked = time.monotonic()
        helper.send({"fn": "getObject", "container": self.container, "name": self.stored, "fileOutput": out})
        progress = helper.read()
        self.assertLess(time.monotonic() - asked, 1.0, "the first progress reply comes within a second")
        if progress.get("complete") is False:
            self.assertGreater(progress["downloaded"], 0)
            self.assertLess(progress["downloaded"], self.size)
        # The program's cancel: SIGTERM to the helper and the channel closed.
        cancelled = time.monotonic()
        helper.proc.send_signal(signal.SIGTERM)
        helper.sock.close()
        helper.proc.wait(timeout=5)
        self.assertLess(time.monotonic() - cancelled, 1.0)
        self.assertEqual(helper.proc.returncode, -signal.SIGTERM)

    def test_progress_replies_come_often_during_a_large_download(self):
        out = os.path.join(self.dir, "whole")
        self.helper.send({"fn": "getObject", "container": self.container, "name": self.stored, "fileOutput": out})
        gaps, counts, last = [], [], time.monotonic()
        while True:
            reply = self.helper.read()
            now = time.monotonic()
            gaps.append(now - last)
            last = now
            if reply.get("complete") is not False:
                break
            counts.append(reply["downloaded"])
        self.assertTrue(reply["success"], reply)
        self.assertLess(max(gaps), 1.0)
        self.assertEqual(counts, sorted(counts))
        self.assertEqual(reply["downloaded"], self.size)
        self.assertEqual(os.path.getsize(out), self.size)
        with open(out, "rb") as f:
            for offset, data in self.marks.items():
                f.seek(offset)
                self.assertEqual(f.read(len(data)), data)
        os.unlink(out)


class UploaderTest(unittest.TestCase):
    container = "_BACKUP_CONTAINER"

    @classmethod
    def setUpClass(cls):
        cls.repo = os.path.join(WORK, "repo")
        cls.helper = Helper()
        assert cls.helper.start() == "start"

    @classmethod
    def tearDownClass(cls):
        cls.helper.close()

    def upload(self, folder, *args):
        env = dict(os.environ)
        env.update(SWIFT)
        return subprocess.run([PYTHON, os.path.join(SOURCE, "tests", "support", "swift_upload.py"), folder,
                               *args], env=env, capture_output=True, text=True, check=True).stdout.split()

    def expected_layout(self, folder, target_id, seq):
        names = set()
        for root, dirs, files in os.walk(folder):
            for name in files:
                rel = os.path.relpath(os.path.join(root, name), folder)
                if not rel.startswith("Control/"):
                    names.add("%s/%s.%d" % (target_id, rel, seq))
        names.add("%s/Control/@writer/v1.%d.-1.1.0.none.none.cinfo" % (target_id, seq))
        names.add("%s/Control/@writer/v1.cformat" % target_id)
        return names

    def test_plain_and_encrypted_targets_in_the_remote_layout(self):
        for target_id, extra, seq in (("plainT", [], 1), ("encT", ["--encrypted"], 7)):
            with self.subTest(target_id):
                folder = subprocess.run([WRITER, self.repo, target_id, *extra], capture_output=True, text=True,
                                        check=True).stdout.strip()
                printed = self.upload(folder, "--seq", str(seq))
                stored = set(listing(self.helper, self.container, target_id + "/"))
                expected = self.expected_layout(folder, target_id, seq)
                self.assertEqual(stored, expected)
                self.assertEqual(set(printed), expected)
                for rel in ("Config/target_info.db", "Config/@Share/docs/1.db", "Pool/0/0/1.bucket"):
                    self.assertIn("%s/%s.%d" % (target_id, rel, seq), stored)
                if extra:
                    self.assertIn("%s/Config/encKeys.%d" % (target_id, seq), stored)
                    self.assertIn("%s/Pool/vkey.db.%d" % (target_id, seq), stored)
                control = listing(self.helper, self.container, target_id + "/Control/@writer/", "/")
                self.assertEqual(control, ["%s/Control/@writer/v1.%d.-1.1.0.none.none.cinfo" % (target_id, seq),
                                           "%s/Control/@writer/v1.cformat" % target_id])
                top = listing(self.helper, self.container, target_id + "/", "/")
                self.assertEqual([n for n in top if n.endswith("/")],
                                 [target_id + "/Config/", target_id + "/Control/", target_id + "/Pool/"])
                out = os.path.join(WORK, "fetched")
                reply = self.helper.last({"fn": "getObject", "container": self.container,
                                          "name": "%s/Config/target_info.db.%d" % (target_id, seq),
                                          "fileOutput": out})
                self.assertTrue(reply["success"], reply)
                self.assertEqual(read_file(out), read_file(os.path.join(folder, "Config", "target_info.db")))

    def test_file_above_100_mib_becomes_a_large_object(self):
        folder = os.path.join(WORK, "bigtarget")
        os.makedirs(os.path.join(folder, "Pool", "0", "0"))
        sparse_file(os.path.join(folder, "Pool", "0", "0", "1.bucket"), SEGMENT + 10, {SEGMENT + 9: b"E"})
        write_file(os.path.join(folder, "Pool", "0", "0", "1.index"), b"index")
        self.upload(folder, "--seq", "3")
        name = "bigtarget/Pool/0/0/1.bucket.3"
        stored = listing(self.helper, self.container, "bigtarget/")
        below = [n[len(name) + 1:] for n in stored if n.startswith(name + "/")]
        self.assertEqual(len(below), 2)
        self.assertTrue(all(is_segment_name(rel) for rel in below), below)
        head = self.helper.last({"fn": "headObject", "container": self.container, "name": name})
        self.assertEqual(head["Properties"]["ContentLength"], SEGMENT + 10)
        out = os.path.join(WORK, "tail")
        self.helper.last({"fn": "getObject", "container": self.container, "name": name, "fileOutput": out,
                          "RangeStart": str(SEGMENT + 9), "RangeEnd": str(SEGMENT + 9)})
        self.assertEqual(read_file(out), b"E")
        shutil.rmtree(folder)


def start_swift():
    server = os.path.join(SOURCE, "scripts", "swift-server.sh")
    started = subprocess.run(["bash", server, "start", os.path.join(WORK, "swift")], capture_output=True,
                             text=True, timeout=180)
    if started.returncode != 0:
        raise SystemExit("swift did not start:\n" + started.stdout + started.stderr)
    for line in started.stdout.splitlines():
        if line.startswith("export "):
            key, value = line[len("export "):].split("=", 1)
            SWIFT[key] = value


def stop_swift():
    server = os.path.join(SOURCE, "scripts", "swift-server.sh")
    subprocess.run(["bash", server, "stop", os.path.join(WORK, "swift")], capture_output=True, timeout=120)


def main():
    global SOURCE, PACKAGE, WRITER, WORK
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--package", required=True)
    parser.add_argument("--writer", required=True)
    args, rest = parser.parse_known_args()
    SOURCE, PACKAGE, WRITER = (os.path.abspath(p) for p in (args.source, args.package, args.writer))
    WORK = tempfile.mkdtemp(prefix="swift_road_")
    # A terminated test run still stops the servers.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        start_swift()
        result = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2).result
        ok = result.wasSuccessful()
    finally:
        stop_swift()
        shutil.rmtree(WORK, ignore_errors=True)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
