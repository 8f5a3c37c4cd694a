#!/usr/bin/python3
"""Stands where the storage helper lies in the object-storage benchmark's
package folder: runs the real helper beside it (real_swift_agent.py) and
appends the "fn" and "name" of every request it reads, one a line, to the file named by
BENCH_REQUEST_LOG, so that the benchmark can count requests by kind."""

import json
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
path = os.path.join(here, "real_swift_agent.py")
helper = {"__name__": "real_swift_agent", "__file__": path}
with open(path) as f:
    exec(compile(f.read(), path, "exec"), helper)

read_message = helper["Channel"].read_message
log_path = os.environ.get("BENCH_REQUEST_LOG")


def counted(self):
    text = read_message(self)
    if text is not None and log_path:
        try:
            request = json.loads(text)
            fn, name = request.get("fn", "?"), request.get("name", "")
        except (ValueError, AttributeError):
            fn, name = "?", ""
        with open(log_path, "a") as log:
            log.write("%s %s\n" % (fn, name))
    return text


helper["Channel"].read_message = counted
sys.exit(helper["main"]())
