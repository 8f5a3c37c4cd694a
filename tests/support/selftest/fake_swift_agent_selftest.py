#!/usr/bin/python3
"""The scripted stand-in helper plays its script over a real socket pair."""

import json
import os
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest

FAKE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "fake_swift_agent.py")


class Fake:
    def __init__(self, script, **env):
        self.dir = tempfile.TemporaryDirectory()
        self.record = os.path.join(self.dir.name, "record.jsonl")
        script.setdefault("record", self.record)
        path = os.path.join(self.dir.name, "script.json")
        with open(path, "w") as f:
            json.dump(script, f)
        full_env = dict(os.environ, FAKE_AGENT_SCRIPT=path, **env)
        self.sock, child = socket.socketpair()
        self.proc = subprocess.Popen([sys.executable, FAKE], stdin=child, stdout=child, env=full_env)
        child.close()
        self.sock.settimeout(10)

    def read(self):
        head = self.sock.recv(4, socket.MSG_WAITALL)
        if len(head) < 4:
            return None
        (n,) = struct.unpack("=I", head)
        return self.sock.recv(n, socket.MSG_WAITALL).decode() if n else ""

    def send(self, obj):
        data = json.dumps(obj).encode()
        self.sock.sendall(struct.pack("=I", len(data)) + data)

    def records(self):
        with open(self.record) as f:
            return [json.loads(line) for line in f]

    def close(self):
        self.sock.close()
        code = self.proc.wait(timeout=10)
        self.dir.cleanup()
        return code


class FakeSwiftAgentSelfTest(unittest.TestCase):
    def test_plays_replies_in_order_then_the_default(self):
        fake = Fake({"replies": [[{"success": True, "complete": False, "downloaded": 5}, {"success": True}],
                                 [{"raw": "not json"}]]}, VEVADUVOR_SECRET_KEY="s", OTHER="o")
        self.assertEqual(fake.read(), "start")
        fake.send({"fn": "getObject"})
        self.assertEqual(json.loads(fake.read())["downloaded"], 5)
        self.assertEqual(json.loads(fake.read()), {"success": True})
        fake.send({"fn": "headObject"})
        self.assertEqual(fake.read(), "not json")
        fake.send({"fn": "listObjects"})
        self.assertEqual(json.loads(fake.read()), {"success": True})
        records = fake.records()
        self.assertEqual(records[0]["env"]["VEVADUVOR_SECRET_KEY"], "s")
        self.assertEqual([json.loads(r["request"])["fn"] for r in records[1:]],
                         ["getObject", "headObject", "listObjects"])
        self.assertEqual(fake.close(), 0)

    def test_first_message_variants_and_env_filter(self):
        for first in ("startX", "", "secret is not a valid base64 string"):
            with self.subTest(first):
                fake = Fake({"first": first, "exit_after_first": True, "env_prefixes": ["VEVADUVOR_"]},
                            VEVADUVOR_TENANT_ID="t", OTHER="o")
                self.assertEqual(fake.read(), first)
                self.assertIsNone(fake.read())
                self.assertEqual(fake.records()[0]["env"], {"VEVADUVOR_TENANT_ID": "t"})
                fake.close()
        fake = Fake({"first": None, "exit_after_first": True})
        self.assertIsNone(fake.read())
        fake.close()

    def test_dies_and_sleeps_on_cue(self):
        fake = Fake({"replies": [[{"sleep": 0.3}, {"success": True}], [{"exit": 3}]]})
        self.assertEqual(fake.read(), "start")
        began = time.monotonic()
        fake.send({"fn": "a"})
        self.assertEqual(json.loads(fake.read()), {"success": True})
        self.assertGreaterEqual(time.monotonic() - began, 0.3)
        fake.send({"fn": "b"})
        self.assertIsNone(fake.read())
        self.assertEqual(fake.close(), 3)

    def test_closes_its_end_and_stays(self):
        fake = Fake({"replies": [[{"close": True}]]})
        self.assertEqual(fake.read(), "start")
        fake.send({"fn": "a"})
        self.assertIsNone(fake.read())
        self.assertIsNone(fake.proc.poll(), "the helper lives on until it is ended")
        fake.proc.terminate()
        self.assertNotEqual(fake.close(), 0)


if __name__ == "__main__":
    unittest.main()
