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
    "exit_after_first": false,        end right after the first message
    "replies": [ [step, ...], ... ],  the steps that answer request 1, 2, ...
    "otherwise": [step, ...]          the steps for every later request
  }                                   (default: [{"success": true}])

A step is a JSON object sent as one reply, or one of
  {"raw": "text"}      the text sent as it is (garbage, half JSON)
  {"sleep": seconds}   a pause (progress that comes late, a hung helper)
  {"exit": code}       the helper ends at once (dies mid-request)
  {"close": true}      the helper closes its end and waits to be ended

Upload replies (for the cloud agent's batch and asynchronous uploads):
  "@name" as a string value in a reply stands for the request's "name", or
  the name of its first "fileList" entry;
  {"each_file": {reply}}  the reply once per "fileList" entry of the
                       request, "@name" standing for that entry's name.
  "by_fn": {fn: [step, ...]}  the steps for every request of that "fn"; such
                       requests take no turn in "replies".

It talks to no store and reads nothing else; tests use it only where the
real helper over real Swift cannot show the case.
"""

import json
import os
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


def play(step, out_fd):
    """Plays one step; returns False when the helper is to stop."""
    if "raw" in step:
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


# ---- upload replies: "@name" and "each_file"

def request_names(text):
    try:
        request = json.loads(text)
    except ValueError:
        return []
    if not isinstance(request, dict):
        return []
    files = request.get("fileList")
    if isinstance(files, list):
        return [f.get("name", "") for f in files if isinstance(f, dict)]
    return [request["name"]] if isinstance(request.get("name"), str) else []


def with_name(step, name):
    return {k: (name if v == "@name" else v) for k, v in step.items()}


def fn_of(text):
    try:
        request = json.loads(text)
    except ValueError:
        return None
    return request.get("fn") if isinstance(request, dict) else None


def expand(step, names):
    """The steps one scripted step stands for, given the request's names."""
    if "each_file" in step:
        return [with_name(step["each_file"], n) for n in names]
    return [with_name(step, names[0] if names else "")]


def main():
    with open(os.environ["FAKE_AGENT_SCRIPT"]) as f:
        script = json.load(f)
    prefixes = script.get("env_prefixes")
    env = {k: v for k, v in os.environ.items() if prefixes is None or k.startswith(tuple(prefixes))}
    record(script, {"argv": sys.argv, "env": env})
    out_fd = os.dup(1)
    os.dup2(2, 1)  # a stray print must not reach the channel
    if script.get("first", "start") is not None:
        write_message(out_fd, script.get("first", "start"))
    if script.get("exit_after_first"):
        return 0
    replies = script.get("replies", [])
    otherwise = script.get("otherwise", [{"success": True}])
    count = 0
    while True:
        text = read_message(0)
        if text is None:
            return 0
        record(script, {"request": text})
        by_fn = script.get("by_fn", {})
        if fn_of(text) in by_fn:
            steps = by_fn[fn_of(text)]
        else:
            steps = replies[count] if count < len(replies) else otherwise
            count += 1
        names = request_names(text)
        for scripted in steps:
            for step in expand(scripted, names):
                play(step, out_fd)


if __name__ == "__main__":
    sys.exit(main())
