#!/usr/bin/python3
"""A scripted stand-in for the storage helper, for faults real Swift cannot give.

Started like the real helper (its standard input and output being the
program's socket pair, messages as a 4-byte length in host byte order and the
text), it plays the JSON script named by FAKE_AGENT_SCRIPT:

  {
    "record": "/tmp/x/record.jsonl",  optional: one JSON line for the start,
                                      {"argv": [...], "env": {name: value}},
                                      then {"request": <text as received>} each
    "env_prefixes": ["VEVADUVOR_", "LANG"],
                                      optional: which variables the start line
                                      records (default: every variable)
    "first": "start",                 the first message; null sends none
    "first_after_starts": n,          optional: the first message waits until
                                      the record holds n starts (helpers
                                      started side by side); after 30 s it
                                      is "not started side by side" instead
    "hold_after_starts": n,           optional, with "hold_until": a path: a
    "hold_until": "/tmp/x/flag",      helper started after the first n holds
                                      its first message until the path
                                      exists (30 s at most, then it is "held
                                      too long" instead)
    "end_together": n,                optional: at end of file the helper
                                      records {"eof": pid}, waits until n
                                      helpers have, then records
                                      {"ended": "together"} (30 s at most)
    "exit_after_first": false,        end right after the first message
    "replies": [ [step, ...], ... ],  the steps that answer request 1, 2, ...
    "otherwise": [step, ...],         the steps for every later request
                                      (default: [{"success": true}])
    "by_name": {"<fn> <name>": {"replies": [...], "otherwise": [...]}},
                                      (a listing's name is its "Prefix")
    "by_fn": {"<fn>": {"replies": [...], "otherwise": [...]}}
  }                                   answer the requests of one command (for
                                      one object name) in their own order,
                                      before the plain "replies"; a play
                                      without "otherwise" falls through once
                                      its replies are used up

A step is a JSON object sent as one reply, or one of
  {"raw": "text"}      the text sent as it is (garbage, half JSON)
  {"sleep": seconds}   a pause (progress that comes late, a hung helper)
  {"exit": code}       the helper ends at once (dies mid-request)
  {"close": true}      the helper closes its end and waits to be ended
  {"together": n}      the request waits until n requests of its command are
                       in the record (sent side by side to several helpers);
                       after 30 s a failed reply (500) ends it instead
  {"output": n}        the request's "fileOutput" made n bytes long (zeros,
                       sparse); "range" for RangeEnd - RangeStart + 1, with
                       "delta" added when given
  {"remove": "output"} the request's "fileOutput" removed; "folder": the
                       folder it lies in, with all it holds

Upload replies (the cloud agent's batch and asynchronous uploads):
  "@name" as a string value of a reply stands for the request's "name", or
  the name of its first "fileList" entry;
  {"each_file": {reply}}  the reply once per "fileList" entry of the request,
                       "@name" standing for that entry's name.

It talks to no store and reads nothing else; tests use it only where the
real helper over real Swift cannot show the case.
"""

import json
import os
import shutil
import struct
import sys
import time


def write_message(fd, text):
    data = text.encode("utf-8")
    view = memoryview(struct.pack("=I", len(data)) + data)
    while view:
        view = view[os.write(fd, view):]


def read_exactly(fd, n):
    data = b""
    while len(data) < n:
        got = os.read(fd, n - len(data))
        if not got:
            return None
        data += got
    return data


def read_message(fd):
    head = read_exactly(fd, 4)
    if head is None:
        return None
    (length,) = struct.unpack("=I", head)
    body = read_exactly(fd, length) if length else b""
    return None if body is None else body.decode("utf-8", errors="replace")


def record(script, entry):
    path = script.get("record")
    if path:
        with open(path, "a") as f:
            f.write(json.dumps(entry) + "\n")


def recorded(script, key):
    """How many records of the script's record hold `key`."""
    try:
        with open(script["record"]) as f:
            return sum(1 for line in f if key in json.loads(line))
    except (OSError, ValueError, KeyError):
        return 0


def wait_for(script, key, count):
    """True once `count` records hold `key`; False after 30 s."""
    deadline = time.monotonic() + 30
    while recorded(script, key) < count:
        if time.monotonic() > deadline:
            return False
        time.sleep(0.01)
    return True


def start_index(script):
    """This helper's place among the starts of the record, from 0."""
    with open(script["record"]) as f:
        pids = [json.loads(line).get("pid") for line in f if "env" in json.loads(line)]
    return pids.index(os.getpid()) if os.getpid() in pids else len(pids)


def write_output(step, request):
    size = step["output"]
    if size == "range":
        size = int(request["RangeEnd"]) - int(request["RangeStart"]) + 1
    size += step.get("delta", 0)
    with open(request["fileOutput"], "wb") as f:
        f.truncate(max(size, 0))


def requests_of(script, fn):
    """How many requests of command fn the record holds."""
    count = 0
    try:
        with open(script["record"]) as f:
            for line in f:
                text = json.loads(line).get("request")
                if text and json.loads(text).get("fn") == fn:
                    count += 1
    except (OSError, ValueError, KeyError, AttributeError):
        pass
    return count


def play(step, out_fd, request, script):
    """Plays one step; returns False when the helper is to stop."""
    if "together" in step:
        deadline = time.monotonic() + 30
        while requests_of(script, request.get("fn")) < step["together"]:
            if time.monotonic() > deadline:
                write_message(out_fd, json.dumps({"success": False, "error_code": 500,
                                                  "error_message": "not sent side by side"}))
                return False
            time.sleep(0.01)
    elif "output" in step:
        write_output(step, request)
    elif "remove" in step:
        output = request["fileOutput"]
        if step["remove"] == "folder":
            shutil.rmtree(os.path.dirname(output))
        else:
            os.unlink(output)
    elif "raw" in step:
        write_message(out_fd, step["raw"])
    elif "sleep" in step:
        time.sleep(step["sleep"])
    elif "exit" in step:
        os._exit(step["exit"])
    elif "close" in step:
        os.close(out_fd)
        os.close(0)
        while True:
            time.sleep(60)
    else:
        write_message(out_fd, json.dumps(step, separators=(",", ":")))
    return True


def main():
    with open(os.environ["FAKE_AGENT_SCRIPT"]) as f:
        script = json.load(f)
    prefixes = script.get("env_prefixes")
    env = {k: v for k, v in os.environ.items() if prefixes is None or k.startswith(tuple(prefixes))}
    record(script, {"argv": sys.argv, "env": env, "pid": os.getpid()})
    out_fd = os.dup(1)
    os.dup2(2, 1)  # a stray print must not reach the channel
    first = script.get("first", "start")
    together = script.get("first_after_starts")
    if together and not wait_for(script, "env", together):
        first = "not started side by side"
    if script.get("hold_until") and start_index(script) >= script.get("hold_after_starts", 0):
        deadline = time.monotonic() + 30
        while not os.path.exists(script["hold_until"]):
            if time.monotonic() > deadline:
                first = "held too long"
                break
            time.sleep(0.01)
    if first is not None:
        write_message(out_fd, first)
    if script.get("exit_after_first"):
        return 0
    plain = {"replies": script.get("replies", []), "otherwise": script.get("otherwise", [{"success": True}])}
    counts = {}
    while True:
        text = read_message(0)
        if text is None:
            if script.get("end_together"):
                record(script, {"eof": os.getpid()})
                if wait_for(script, "eof", script["end_together"]):
                    record(script, {"ended": "together"})
            return 0
        record(script, {"request": text})
        try:
            request = json.loads(text)
        except ValueError:
            request = {}
        if not isinstance(request, dict):
            request = {}
        fn = request.get("fn", "")
        name = request.get("name", request.get("Prefix", ""))
        plays = [("name " + fn + " " + str(name), script.get("by_name", {}).get("%s %s" % (fn, name))),
                 ("fn " + fn, script.get("by_fn", {}).get(fn)), ("plain", plain)]
        for key, play_of in plays:
            steps = next_steps(play_of, counts, key)
            if steps is not None:
                break
        for scripted in steps:
            if not all(play(step, out_fd, request, script) for step in expand(scripted, request)):
                break


# ---- upload replies: "@name" and "each_file"

def request_names(request):
    files = request.get("fileList")
    if isinstance(files, list):
        return [f.get("name", "") for f in files if isinstance(f, dict)]
    return [request["name"]] if isinstance(request.get("name"), str) else []


def with_name(step, name):
    return {k: (name if v == "@name" else v) for k, v in step.items()}


def expand(step, request):
    """The steps one scripted step stands for, given the request's names."""
    names = request_names(request)
    if "each_file" in step:
        return [with_name(step["each_file"], n) for n in names]
    return [with_name(step, names[0] if names else "")]


def next_steps(play_of, counts, key):
    """The steps of the next request of this play; None when it has none left."""
    if play_of is None:
        return None
    count = counts.get(key, 0)
    counts[key] = count + 1
    replies = play_of.get("replies", [])
    if count < len(replies):
        return replies[count]
    return play_of.get("otherwise")


if __name__ == "__main__":
    sys.exit(main())
