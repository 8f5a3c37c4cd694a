#!/usr/bin/env python3
"""Stand-in for the storage helper: speaks the helper channel on its standard
input and output (4-byte host-order length, then the text) and behaves as each
request's "fn" asks, so that tests can make it echo, answer slowly, die in the
middle of an answer, answer garbage or show its environment.

Options:
  --hello TEXT   first message (default "start")
  --no-hello     exit at once without a first message
  --linger       stay alive after the input closes
  --ignore-term  ignore SIGTERM
"""

import json
import os
import signal
import struct
import sys
import time


def read_exact(n):
    data = b""
    while len(data) < n:
        piece = os.read(0, n - len(data))
        if not piece:
            return None
        data += piece
    return data


def write_all(data):
    while data:
        data = data[os.write(1, data):]


def send(data):
    write_all(struct.pack("=I", len(data)) + data)


def reply(obj):
    send(json.dumps(obj).encode())


def handle(request, state):
    fn = request.get("fn")
    state["count"] += 1
    count = state["count"]
    if fn == "echo":
        reply({"success": True, "request": request, "count": count})
    elif fn == "fail":
        reply({"success": False, "error_code": request.get("code", 500),
               "error_message": "failure %d" % count, "count": count})
    elif fn == "flaky":
        if count <= int(request.get("fail_times", 0)):
            reply({"success": False, "error_code": 503, "error_message": "busy", "count": count})
        else:
            reply({"success": True, "count": count})
    elif fn == "slow":
        time.sleep(float(request.get("sec", 1)))
        reply({"success": True, "count": count})
    elif fn == "big":
        reply({"success": True, "data": "x" * int(request.get("size", 5000))})
    elif fn == "empty":
        send(b"")
    elif fn == "garbage":
        send(b"this is { not json")
    elif fn == "unframed":
        write_all(b"garbage without a length")
        os._exit(0)
    elif fn == "die":
        # Announce a long answer, give a piece of it, and go.
        write_all(struct.pack("=I", 100) + b'{"success": tr')
        os._exit(1)
    elif fn == "vanish":
        os._exit(1)
    elif fn == "env":
        fds = sorted(int(fd) for fd in os.listdir("/proc/self/fd"))
        reply({"success": True, "env": dict(os.environ), "cwd": os.getcwd(),
               "fds": fds, "stderr": os.readlink("/proc/self/fd/2")})
    else:
        reply({"success": False, "error_code": 400, "error_message": "unknown fn"})


def main():
    args = sys.argv[1:]
    if "--ignore-term" in args:
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
    if "--no-hello" in args:
        return
    hello = "start"
    if "--hello" in args:
        hello = args[args.index("--hello") + 1]
    send(hello.encode())
    state = {"count": 0}
    while True:
        head = read_exact(4)
        if head is None:
            break
        (length,) = struct.unpack("=I", head)
        body = read_exact(length)
        if body is None:
            break
        handle(json.loads(body.decode()), state)
    if "--linger" in args:
        while True:
            time.sleep(60)


if __name__ == "__main__":
    main()
