#!/usr/bin/env python3
"""Stand-in for the cloud service's sign-in page: HTTPS on loopback.

Makes a throw-away CA and a server certificate for 127.0.0.1/localhost in
--tls-dir the way the portal stand-in does, then serves the sign-in page at
every path: a page that sets a session cookie and has a "Sign in" button that hands the program the list
in the JSON file --answer (read afresh for each page) through the published
object `qtObject`, as the service's page does. Every request's path,
query, host and cookie header is appended to --journal as one JSON line. Prints "PORT <n>" once
listening.
"""
import argparse
import html
import json
import os
import ssl
import sys
import threading
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from portal_standin import make_tls  # noqa: E402

PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Cumulo sign-in</title>
<style>
body {{ font-family: sans-serif; background: #F3F8FD; color: #505A64; margin: 0; }}
.box {{ width: 360px; margin: 120px auto; background: white; padding: 32px;
        border: 1px solid #E9E9E9; border-radius: 4px; }}
h1 {{ font-size: 22px; margin-top: 0; }}
#where {{ font-size: 12px; color: #8A96A0; margin-bottom: 16px; }}
input {{ width: 100%; box-sizing: border-box; margin: 6px 0 14px; padding: 8px; }}
button {{ width: 100%; padding: 10px; background: #0086E6; color: white; border: 0; font-size: 15px; }}
</style></head>
<body><div class="box">
<h1>Sign in to Cumulo</h1>
<div id="where">{where}</div>
<label>E-mail<input id="email" value="ann@example.org"></label>
<label>Password<input id="password" type="password" value="secret"></label>
<button id="signin" type="button">Sign in</button>
<div id="status"></div>
</div>
<script>
var answer = {answer};
document.getElementById("signin").addEventListener("click", function () {{
    document.getElementById("status").textContent = "signing in";
    qtObject.oauth(answer);
}});
</script>
</body></html>
"""


class SignIn(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        entry = {"path": urllib.parse.unquote(url.path), "query": url.query, "host": self.headers.get("Host", ""),
                 "cookie": self.headers.get("Cookie", "")}
        with self.server.journal_lock, open(self.server.journal_file, "a") as f:
            f.write(json.dumps(entry) + "\n")
        if url.path == "/favicon.ico":
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        with open(self.server.answer_file) as f:
            answer = json.load(f)
        # The list goes into a script: JSON is valid JavaScript, and "</" must
        # not end the script element early.
        literal = json.dumps(answer).replace("</", "<\\/")
        body = PAGE.format(where=html.escape(entry["path"]), answer=literal).encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        # A remembered sign-in: the next sign-in must not send it back.
        self.send_header("Set-Cookie", "cumulo_session=signed-in; Secure; Path=/; Max-Age=3600")
        self.end_headers()
        self.wfile.write(body)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tls-dir", required=True)
    ap.add_argument("--answer", required=True)
    ap.add_argument("--journal", required=True)
    args = ap.parse_args()
    crt, key = make_tls(args.tls_dir)
    server = ThreadingHTTPServer(("127.0.0.1", 0), SignIn)
    server.daemon_threads = True
    server.answer_file, server.journal_file, server.journal_lock = args.answer, args.journal, threading.Lock()
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(crt, key)
    server.socket = ctx.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
