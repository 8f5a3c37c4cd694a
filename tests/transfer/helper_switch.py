#!/usr/bin/python3
"""Stands where the storage helper lies in the transfer tests' package folder.

With FAKE_AGENT_SCRIPT set it runs the scripted fake helper beside it (for
faults a real Swift cannot give: a garbage first message, a helper that dies,
replies with chosen status codes); otherwise the real helper beside it, which
talks to the test Swift on loopback. The program's argv reaches either as is.
"""

import os

here = os.path.dirname(os.path.abspath(__file__))
name = "fake_swift_agent.py" if os.environ.get("FAKE_AGENT_SCRIPT") else "real_swift_agent.py"
path = os.path.join(here, name)
with open(path) as f:
    code = compile(f.read(), path, "exec")
# sys.argv stays the program's, so the fake records the script path it was given.
exec(code, {"__name__": "__main__", "__file__": path})
