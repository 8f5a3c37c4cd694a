#!/usr/bin/python3
"""Puts a writer-made backup target into Swift in the remote layout.

    swift_upload.py [--container C] [--seq N] [--target-id ID] TARGET_FOLDER

The store and the credentials come from ST_AUTH, ST_USER and ST_KEY (the
lines scripts/swift-server.sh prints), never from the command line.

Remote layout, below the target id (the folder's name unless given):
  <id>/<path>.<seq>              every file of the target folder, outside its
                                 Control folder, under the writer's commit N
  <id>/Control/@writer/v1.<seq>.-1.1.0.none.none.cinfo
                                 the writer's control info: committed N, no
                                 commit in progress, serial 1, idle
  <id>/Control/@writer/v1.cformat  the control folder's format
With --legacy-control the writer's folder holds the legacy one-value files
instead: sequence_id (N), status "backup", stage "commit" and
actioning_version {"version_id":["1"]}.
With --also PATH=SEQ (repeatable) the file at PATH is stored once more under
the sequence suffix SEQ, taken as text ("007" stays "007"), beside its copy
under N: a file the writer rewrote, or one of a commit not yet done.
A file above 104857600 bytes becomes a dynamic large object: segments of
104857600 bytes at <object>/<time stamp>/<total size>/104857600/<index> and
a zero-size manifest at <object>.

This is test tooling: it talks to Swift through swiftclient itself and
shares no code with the programs' agents or their helper.
"""

import argparse
import os
import sys
import time
from urllib.parse import quote

from swiftclient import client as swift
from swiftclient.exceptions import ClientException

LARGE_OBJECT_LIMIT = 104857600
SEGMENT_SIZE = 104857600
CONTROL_FOLDER = "Control"
WRITER_FOLDER = "@writer"


class FileSection:
    """A window of an open file as an upload body."""

    def __init__(self, f, offset, length):
        self.f, self.offset, self.length, self.pos = f, offset, length, 0

    def read(self, size=-1):
        left = self.length - self.pos
        if size is None or size < 0 or size > left:
            size = left
        self.f.seek(self.offset + self.pos)
        data = self.f.read(min(size, 1 << 20))
        self.pos += len(data)
        return data

    def seek(self, pos, whence=0):
        self.pos = pos if whence == 0 else (self.pos + pos if whence == 1 else self.length + pos)

    def tell(self):
        return self.pos


def control_info_name(seq):
    return "v1.%d.-1.1.0.none.none.cinfo" % seq


def target_files(folder):
    """Target-relative paths of the files to store, in a stable order."""
    found = []
    for root, dirs, files in os.walk(folder):
        rel_root = os.path.relpath(root, folder)
        if rel_root == ".":
            dirs[:] = [d for d in dirs if d != CONTROL_FOLDER]
        dirs.sort()
        for name in sorted(files):
            rel = name if rel_root == "." else os.path.join(rel_root, name)
            path = os.path.join(folder, rel)
            if os.path.islink(path) or not os.path.isfile(path):
                raise SystemExit("swift_upload: %s is no regular file" % rel)
            found.append(rel)
    return found


def put_file(conn, container, name, path):
    size = os.path.getsize(path)
    with open(path, "rb") as f:
        if size <= LARGE_OBJECT_LIMIT:
            conn.put_object(container, name, contents=FileSection(f, 0, size), content_length=size)
            return [name]
        prefix = "%s/%.6f/%d/%d/" % (name, time.time(), size, SEGMENT_SIZE)
        names = []
        for index, offset in enumerate(range(0, size, SEGMENT_SIZE)):
            length = min(SEGMENT_SIZE, size - offset)
            segment = "%s%08d" % (prefix, index)
            conn.put_object(container, segment, contents=FileSection(f, offset, length), content_length=length)
            names.append(segment)
        conn.put_object(container, name, contents=b"", content_length=0,
                        headers={"X-Object-Manifest": "%s/%s" % (quote(container, safe=""), quote(prefix))})
        return [name] + names


def legacy_control_files(seq):
    return [("sequence_id", b"%d" % seq), ("status", b"backup"), ("stage", b"commit"),
            ("actioning_version", b'{"version_id":["1"]}\n')]


def upload(conn, container, folder, target_id, seq, legacy=False, also=()):
    try:
        conn.head_container(container)
    except ClientException as e:
        if e.http_status != 404:
            raise
        conn.put_container(container)
    stored = []
    for rel in target_files(folder):
        stored += put_file(conn, container, "%s/%s.%d" % (target_id, rel, seq), os.path.join(folder, rel))
    for rel, extra_seq in also:
        stored += put_file(conn, container, "%s/%s.%s" % (target_id, rel, extra_seq), os.path.join(folder, rel))
    writer = "%s/%s/%s" % (target_id, CONTROL_FOLDER, WRITER_FOLDER)
    files = legacy_control_files(seq) if legacy else [(control_info_name(seq), b""), ("v1.cformat", b"")]
    for name, body in files:
        conn.put_object(container, "%s/%s" % (writer, name), contents=body, content_length=len(body))
        stored.append("%s/%s" % (writer, name))
    return stored


def main():
    parser = argparse.ArgumentParser(description="Put a writer-made target into Swift in the remote layout.")
    parser.add_argument("folder", help="the target folder")
    parser.add_argument("--container", default="_BACKUP_CONTAINER")
    parser.add_argument("--seq", type=int, default=1, help="the writer's committed sequence id (above 0)")
    parser.add_argument("--target-id", help="the target id (default: the folder's name)")
    parser.add_argument("--legacy-control", action="store_true", help="legacy control files instead of names")
    parser.add_argument("--also", action="append", default=[], metavar="PATH=SEQ",
                        help="store PATH once more under the suffix SEQ")
    args = parser.parse_args()
    also = []
    for item in args.also:
        rel, _, extra_seq = item.rpartition("=")
        if not rel or not extra_seq.isdigit():
            parser.error("--also wants PATH=SEQ")
        also.append((rel, extra_seq))
    if args.seq <= 0:
        parser.error("--seq must be above 0")
    missing = [v for v in ("ST_AUTH", "ST_USER", "ST_KEY") if not os.environ.get(v)]
    if missing:
        parser.error("set %s" % ", ".join(missing))
    folder = os.path.abspath(args.folder)
    target_id = args.target_id or os.path.basename(folder)
    conn = swift.Connection(authurl=os.environ["ST_AUTH"], user=os.environ["ST_USER"], key=os.environ["ST_KEY"],
                            retries=2, timeout=60)
    for name in upload(conn, args.container, folder, target_id, args.seq, args.legacy_control, also):
        print(name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
