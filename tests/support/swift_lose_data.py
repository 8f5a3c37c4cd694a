#!/usr/bin/python3
"""Leaves objects of the test Swift listed but gone.

    swift_lose_data.py [--container C] OBJECT...

Each object's data is removed from the object server alone: the container
still lists the object, and a download of it answers 404, as when a store
lost the data of an object it still lists.

The store and the credentials come from ST_AUTH, ST_USER and ST_KEY; the
rings from the etc folder beside the auth.env file that OVRE_SWIFT_AUTH_ENV
names (the store scripts/swift-server.sh started). Exit status 0 when every
object is listed and answers 404 afterwards.

This is test tooling: it talks to the object server with Swift's own direct
client and shares no code with the programs' agents or their helper.
"""

import argparse
import os
import sys

from swift.common import direct_client
from swift.common.ring import Ring
from swiftclient import client as swift
from swiftclient.exceptions import ClientException


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[1])
    parser.add_argument("--container", default="_BACKUP_CONTAINER")
    parser.add_argument("objects", nargs="+")
    args = parser.parse_args()

    conn = swift.Connection(authurl=os.environ["ST_AUTH"], user=os.environ["ST_USER"], key=os.environ["ST_KEY"])
    account = conn.get_auth()[0].rstrip("/").rsplit("/", 1)[1]
    rings = os.path.join(os.path.dirname(os.environ["OVRE_SWIFT_AUTH_ENV"]), "etc")
    ring = Ring(rings, ring_name="object")
    for name in args.objects:
        part, nodes = ring.get_nodes(account, args.container, name)
        for node in nodes:
            # No container update goes with the request: the listing stays.
            direct_client.direct_delete_object(node, part, account, args.container, name)
    for name in args.objects:
        listed = [o["name"] for o in conn.get_container(args.container, prefix=name, full_listing=True)[1]]
        if name not in listed:
            print("not listed: %s" % name, file=sys.stderr)
            return 1
        try:
            conn.head_object(args.container, name)
        except ClientException as e:
            if e.http_status == 404:
                continue
            raise
        print("still answers: %s" % name, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
