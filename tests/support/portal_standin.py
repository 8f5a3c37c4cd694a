#!/usr/bin/env python3
"""Stand-in for the cloud service's portal: HTTPS on loopback.

Makes a throw-away CA and a server certificate for 127.0.0.1/localhost in
--tls-dir (the CA is trusted by the test process only), then serves the
portal's endpoints from the JSON state file --state, which the test may
rewrite between requests. Every request is appended to --journal as one JSON
line (method, path, query, headers, body). Prints "PORT <n>" once listening.

Cloud targets: "cloud_targets" of the state maps a target name to
  {"properties": {...}, "password": text, "session": {"sess_key", "sess_id"},
   "versions": [{"version_id", "timestamp", "locked", "shares": [{"name",
   "is_bad"}], "folders": {"<share path>": [{"name", "size", "mtime",
   "type"}]}}], "fail": {"status", "description"}}
and the resource endpoints under /backup/v1/resource/<project>/<target>
answer from it: "action=target_get" (properties), "action=version_list"
(time window, direction, paging), "/password" (a session, or 500 "failed to
verify password"), "/<version>?node=@pathRoot" (shares) and
"/<version>/file" (one page of a folder, with the filters; an encrypted
target wants its session). Ids in the path are percent-decoded one by one.
A GET carrying X-Auth-User is the object store's log-in: it is passed on to
"storage_auth_url" of the state and its answer's headers come back.

Test-only paths:
  /test/status/<code>?description=<text>  an error reply with that status
  /test/slow                               a reply that drips for a minute
  /test/notjson                            status 200 with a non-JSON body
  /test/echo                               {"data": {}} to any method
"""
import argparse
import json
import os
import ssl
import subprocess
import sys
import threading
import time
import urllib.error
import urllib.parse
import urllib.request
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def make_tls(folder):
    ca_key, ca_crt = os.path.join(folder, "ca.key"), os.path.join(folder, "ca.crt")
    key, csr, crt = (os.path.join(folder, n) for n in ("server.key", "server.csr", "server.crt"))
    ext = os.path.join(folder, "server.ext")
    run = lambda *a: subprocess.run(a, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca_crt,
        "-days", "2", "-subj", "/CN=Varnel test CA")
    run("openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr, "-subj", "/CN=localhost")
    with open(ext, "w") as f:
        f.write("subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n")
    run("openssl", "x509", "-req", "-in", csr, "-CA", ca_crt, "-CAkey", ca_key, "-CAcreateserial",
        "-out", crt, "-days", "2", "-extfile", ext)
    return crt, key


class Portal(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def state(self):
        with open(self.server.state_file) as f:
            return json.load(f)

    def journal(self, body):
        url = urllib.parse.urlsplit(self.path)
        self.raw_parts = [urllib.parse.unquote(p) for p in url.path.split("/") if p]
        entry = {"method": self.command, "path": urllib.parse.unquote(url.path), "raw_path": url.path,
                 "query": urllib.parse.parse_qs(url.query, keep_blank_values=True),
                 "headers": {k: v for k, v in self.headers.items()}, "body": body.decode("utf-8", "replace")}
        with self.server.journal_lock, open(self.server.journal_file, "a") as f:
            f.write(json.dumps(entry) + "\n")
        return entry

    def send(self, status, obj=None, raw=None):
        data = raw if raw is not None else json.dumps(obj).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json" if raw is None else "text/plain")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def fail(self, status, description):
        self.send(status, {"error": "stand-in", "description": description})

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        entry = self.journal(body)
        st = self.state()
        path, query = entry["path"], entry["query"]
        parts = [p for p in path.split("/") if p]
        if path.startswith("/test/status/"):
            return self.fail(int(parts[2]), query.get("description", [""])[0])
        if path == "/test/slow":
            self.send_response(200)
            self.send_header("Content-Length", "100000")
            self.end_headers()
            for _ in range(600):
                try:
                    self.wfile.write(b" ")
                    self.wfile.flush()
                except OSError:
                    return
                time.sleep(0.1)
            return
        if path == "/test/notjson":
            return self.send(200, raw=b"<html>maintenance</html>")
        if path == "/test/echo":
            return self.send(200, {"data": {}})
        if self.headers.get("X-Auth-User") is not None and self.command == "GET":
            return self.storage_login(st)
        if path == "/backup/v1/token" and self.command == "POST":
            return self.token(st, body)
        if self.headers.get("X-Auth-Token") != st["scoped_token"]:
            return self.fail(401, "token expired")
        if path == "/core/v1/account/info" and self.command == "GET":
            return self.send(200, {"data": st["account"]})
        parts = self.raw_parts
        if len(parts) >= 4 and parts[:3] == ["backup", "v1", "resource"]:
            return self.resource(st, parts[3], parts[4:], query, body)
        return self.fail(404, "no such endpoint")

    def token(self, st, body):
        if self.headers.get("X-Auth-Token") != st["access_token"]:
            return self.fail(404, "unknown access token")
        try:
            req = json.loads(body)
        except ValueError:
            return self.fail(400, "body is not JSON")
        if req != {"source": "token", "project_id": st["project_id"]}:
            return self.fail(400, "bad token request")
        return self.send(200, {"data": {"scoped_token": st["scoped_token"],
                                        "catalog": [{"endpoints": [{"url": st["endpoint_url"]}]}]}})

    def storage_login(self, st):
        req = urllib.request.Request(st["storage_auth_url"], headers={
            "X-Auth-User": self.headers.get("X-Auth-User"), "X-Auth-Key": self.headers.get("X-Auth-Key", "")})
        try:
            with urllib.request.urlopen(req, timeout=30) as r:
                status, headers = r.status, r.headers
        except urllib.error.HTTPError as e:
            status, headers = e.code, e.headers
        self.send_response(status)
        for name in ("X-Storage-Url", "X-Auth-Token", "X-Storage-Token", "X-Auth-Token-Expires"):
            if headers.get(name):
                self.send_header(name, headers.get(name))
        self.send_header("Content-Length", "0")
        self.end_headers()

    def resource(self, st, project, rest, query, body):
        if project != st["project_id"]:
            return self.fail(403, "not your project")
        if not rest:
            if "target_list_reply" in st:
                return self.send(200, st["target_list_reply"])
            return self.send(200, {"data": {"target_list": st["targets"]}})
        target = st.get("cloud_targets", {}).get(rest[0])
        if target is None:
            return self.fail(500, "TARGET_NOT_EXIST")
        if "fail" in target:
            return self.fail(target["fail"]["status"], target["fail"].get("description", ""))
        arg = lambda k, d="": query.get(k, [d])[0]
        if len(rest) == 1 and self.command == "GET" and arg("action") == "target_get":
            return self.send(200, {"data": target["properties"]})
        if len(rest) == 1 and self.command == "GET" and arg("action") == "version_list":
            return self.version_list(target, arg)
        if rest[1:] == ["password"] and self.command == "POST":
            try:
                given = json.loads(body).get("password")
            except ValueError:
                return self.fail(400, "body is not JSON")
            if given != target.get("password"):
                return self.fail(500, "failed to verify password")
            return self.send(200, {"data": target["session"]})
        version = next((v for v in target["versions"] if len(rest) > 1 and v["version_id"] == rest[1]), None)
        if version is None:
            return self.fail(500, "VERSION_NOT_EXIST")
        if len(rest) == 2 and arg("node") == "@pathRoot":
            return self.send(200, {"data": version["shares"]})
        if rest[2:] == ["file"] and self.command == "GET":
            return self.folder_page(target, version, arg)
        return self.fail(404, "no such resource")

    def version_list(self, target, arg):
        if arg("target_type") != "image" or arg("transfer_type") != "browse_local" or arg("filter_name") != "success":
            return self.fail(400, "bad version query")
        low, high = int(arg("time_from", "0")), int(arg("time_to"))
        found = [v for v in target["versions"] if low <= v["timestamp"] <= high]
        found.sort(key=lambda v: v["timestamp"], reverse=arg("sort_direction") != "asc")
        offset = int(arg("offset", "0"))
        limit = int(arg("limit", "0")) or len(found)
        page = [{k: v[k] for k in ("version_id", "timestamp", "locked")} for v in found[offset:offset + limit]]
        return self.send(200, {"data": {"version_info_list": page}})

    def folder_page(self, target, version, arg):
        if target["properties"].get("data_enc") is True and (arg("sess_key"), arg("sess_id")) != (
                target["session"]["sess_key"], target["session"]["sess_id"]):
            return self.fail(500, "ENCRYPT_VERIFY_FAIL")
        node = arg("node")
        if node == "":
            entries = [{"name": s["name"], "size": 0, "mtime": 0, "type": "Folder", "is_bad": s["is_bad"]}
                       for s in version["shares"]]
        elif isinstance(version["folders"].get(node), dict):
            failure = version["folders"][node]
            return self.fail(failure["status"], failure.get("description", ""))
        elif node in version["folders"]:
            entries = version["folders"][node]
        else:
            return self.fail(404, "no such folder")
        keyword, kind = arg("filter_keyword").lower(), arg("filter_type")
        size_opt, size = arg("filter_size_option"), int(arg("filter_size", "0"))
        date_from, date_to = int(arg("filter_date_from", "0")), int(arg("filter_date_to", "0"))

        def keep(e):
            folder = e["type"] == "Folder"
            return ((not keyword or keyword in e["name"].lower())
                    and (kind == "any" or (kind == "folder") == folder)
                    and (size_opt == "any" or (size_opt == "equal" and e["size"] == size)
                         or (size_opt == "greater" and e["size"] >= size)
                         or (size_opt == "less" and e["size"] <= size))
                    and (date_from <= 0 or e["mtime"] >= date_from) and (date_to <= 0 or e["mtime"] <= date_to))
        found = sorted((e for e in entries if keep(e)), key=lambda e: (e["type"] != "Folder", e["name"]))
        start = int(arg("start", "0"))
        limit = int(arg("limit", "0")) or len(found)
        return self.send(200, {"data": {"files": found[start:start + limit], "total": len(found)}})

    do_GET = do_POST = do_PUT = do_HEAD = do_DELETE = handle_any


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tls-dir", required=True)
    ap.add_argument("--state", required=True)
    ap.add_argument("--journal", required=True)
    args = ap.parse_args()
    crt, key = make_tls(args.tls_dir)
    server = ThreadingHTTPServer(("127.0.0.1", 0), Portal)
    server.daemon_threads = True
    server.state_file, server.journal_file, server.journal_lock = args.state, args.journal, threading.Lock()
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(crt, key)
    server.socket = ctx.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
