#!/usr/bin/python3
"""Object-storage helper of the transfer agents.

The program starts this script with the connection settings in its
environment and talks to it over the socket pair that is both its standard
input and its standard output. Every message is a 4-byte length in host byte
order followed by that many bytes of text. The first message is the bare text
"start" once the store accepted the credentials, otherwise a complaint, after
which the helper exits; a refused log-in says so in the words the program
looks for (REFUSED_LOGIN). Then each request is one compact JSON object whose
"fn" names the command; the answer is one or more JSON replies: progress
replies with "complete" false, then a last one. A failed reply has "success"
false, an "error_code" (an HTTP status of the store, or -2 for a failure of
the store without a status, -4 when the store cannot be reached, 1 for a local
file that cannot be read or written, with its errno as "local_errno", 400
for a request this helper cannot carry out), an "error_message" and, from
the store, an "error_response".

Cancelling is the program's: it ends this process with SIGTERM and closes the
channel; a closed channel ends the helper as well.

Environment (read once at start, then removed from the environment so that
nothing this process might start inherits it):
  VEVADUVOR_AUTH_URL, VEVADUVOR_ACCESS_KEY, VEVADUVOR_SECRET_KEY,
  VEVADUVOR_TENANT_ID, VEVADUVOR_RETRIES, VEVADUVOR_PREAUTHURL,
  VEVADUVOR_PREAUTHTOKEN   the store and its credentials; a pre-auth storage
                           URL and token, both set, are used without a login
  MAX_SEND_SPEED           upload limit in KiB per second (absent: none)
  OPENSTACK_INSECURE       "yes" turns the certificate checks off (warned)
  OVRE_USER_AGENT          User-Agent of the storage requests
  SSL_CERT_FILE, SSL_CERT_DIR  certificates to trust; Debian's bundle when unset
  SWIFT_AGENT_PAGE_SIZE    entries per listing page (default 1000)
An auth URL ending in /v1.0 logs in with "<tenant>:<access key>" (or the
access key alone when it holds a ":"); /v2.0 and /v3 log in to Keystone.

Commands ("fn", its keys -> what the replies carry):
  getObject       container, name, fileOutput [, RangeStart, RangeEnd: first and
                  last byte, inclusive] -> "downloaded" on progress replies
  headObject      container, name -> "Properties" (LastModified, ContentLength,
                  ETag, ContentType)
  headContainer   container
  putObject       container, name, fileInput [, headers] -> "uploaded"; last
                  reply with "Properties"
  putLargeObject  container, name, fileInput, segmentSize -> "segment_size" per
                  stored segment; last reply with "large_object", "Properties"
  putLargeOrObjects  container, segmentSize, fileList [{name, fileInput}] ->
                  "segment_size" ("object_complete" false) per segment, then
                  per object "object", "large_object", "Properties"
                  ("object_complete" true); stored one after the other
  listObjects     container, Prefix [, Marker, Delimiter] -> "count", "folder"
                  [{Name}], "file" [{Name, Properties}], "NextMarker" when
                  more pages follow
  deleteLargeOrObjects  container, fileList [names] -> per object "object"
                  (a missing one as a failed reply with 404); a large object
                  goes with its segments
  getAuth         a new log-in
  getAuthInfo     -> "endpoint", "token"
  listRegions     -> "region" [{Name}] (empty: the log-ins carry no catalogue)
  listContainers  -> "container" [{Name}]
  putContainer    container (an existing one: a failed reply with 202)

Large objects are dynamic large objects: the segments lie below the object's
own name as <name>/<time stamp>/<total size>/<segment size>/<index> and a
zero-size manifest at <name> points at them.
"""

import calendar
import datetime
import email.utils
import json
import logging
import os
import signal
import struct
import sys
import time
import types
from importlib import metadata
from urllib.parse import quote, unquote


def _known_swiftclient_version():
    """swiftclient asks pkg_resources for its own version when it is
    imported, which costs a pool of helpers a good part of its start; the
    package's metadata tells the same for less."""
    try:
        version = metadata.version("python-swiftclient")
    except metadata.PackageNotFoundError:
        return  # swiftclient finds it its own way
    module = types.ModuleType("swiftclient.version")
    module.version_string = version
    sys.modules.setdefault("swiftclient.version", module)


_known_swiftclient_version()
from swiftclient import client as swift  # noqa: E402  (after the version stand-in)
from swiftclient.exceptions import ClientException

try:
    from requests.exceptions import ConnectionError as RequestsConnectionError
    from requests.exceptions import Timeout as RequestsTimeout
except ImportError:  # requests always comes with swiftclient on Debian
    RequestsConnectionError = RequestsTimeout = ()

DEFAULT_SEGMENT_SIZE = 104857600
IO_CHUNK = 65536
# Progress replies at this pace let the program act on a cancel at once.
PROGRESS_INTERVAL = 0.2
DEFAULT_PAGE_SIZE = 1000
DEBIAN_CA_FILE = "/etc/ssl/certs/ca-certificates.crt"
DEBIAN_CA_DIR = "/etc/ssl/certs"
CREDENTIAL_PREFIX = "VEVADUVOR_"
MASK = "****"

# The program knows a refused log-in by the phrase "is not a valid base64
# string" in the first message (its code for refused authentication); any
# other complaint is a plain failure to start.
REFUSED_LOGIN = ("authentication refused (401): the access key or the secret key is not a valid base64 string "
                 "or not one the store knows")

CODE_LOCAL = 1
CODE_BAD_REQUEST = 400
CODE_STORE_FAILED = -2
CODE_UNREACHABLE = -4

log = logging.getLogger("swift_agent")


class AgentError(Exception):
    """A failure that becomes one failed reply."""

    def __init__(self, code, message, response="", local_errno=None):
        super().__init__(message)
        self.code = code
        self.message = message
        self.response = response
        self.local_errno = local_errno


class ChannelClosed(Exception):
    """The program went away: nothing is left to answer."""


# ---------------------------------------------------------------- secrets

class Secrets:
    """Values that never reach a log line or a reply text."""

    def __init__(self):
        self.values = set()

    def add(self, value):
        if value and len(value) >= 3:
            self.values.add(value)

    def mask(self, text):
        if not isinstance(text, str):
            text = str(text)
        for value in sorted(self.values, key=len, reverse=True):
            text = text.replace(value, MASK)
        return text


SECRETS = Secrets()


class MaskingFilter(logging.Filter):
    def filter(self, record):
        record.msg = SECRETS.mask(record.getMessage())
        record.args = ()
        return True


def setup_logging():
    handler = logging.StreamHandler(sys.stderr)
    handler.setFormatter(logging.Formatter("swift_agent.py:%(lineno)d %(levelname)s %(message)s"))
    handler.addFilter(MaskingFilter())
    root = logging.getLogger()
    root.handlers = [handler]
    root.setLevel(logging.WARNING)
    # swiftclient logs requests with their headers at INFO and below.
    logging.getLogger("swiftclient").setLevel(logging.ERROR)
    logging.captureWarnings(True)


# ---------------------------------------------------------------- settings

class Settings:
    def __init__(self):
        self.auth_url = ""
        self.access_key = ""
        self.secret_key = ""
        self.tenant_id = ""
        self.retries = 0
        self.preauth_url = ""
        self.preauth_token = ""
        self.max_send_speed = 0  # bytes per second, 0: no limit
        self.insecure = False
        self.user_agent = ""
        self.cacert = DEBIAN_CA_FILE

    def complete(self):
        return all((self.auth_url, self.access_key, self.secret_key, self.tenant_id))


def read_settings(environ):
    """Takes the settings out of environ and scrubs the credentials from it."""
    s = Settings()
    s.auth_url = environ.get("VEVADUVOR_AUTH_URL", "")
    s.access_key = environ.get("VEVADUVOR_ACCESS_KEY", "")
    s.secret_key = environ.get("VEVADUVOR_SECRET_KEY", "")
    s.tenant_id = environ.get("VEVADUVOR_TENANT_ID", "")
    s.retries = max(0, to_int(environ.get("VEVADUVOR_RETRIES", "0"), 0))
    s.preauth_url = environ.get("VEVADUVOR_PREAUTHURL", "")
    s.preauth_token = environ.get("VEVADUVOR_PREAUTHTOKEN", "")
    s.max_send_speed = max(0, to_int(environ.get("MAX_SEND_SPEED", "0"), 0)) * 1024
    s.insecure = environ.get("OPENSTACK_INSECURE", "") == "yes"
    s.user_agent = environ.get("OVRE_USER_AGENT", "")
    cert_file = environ.get("SSL_CERT_FILE", "")
    cert_dir = environ.get("SSL_CERT_DIR", "")
    if cert_file and os.path.isfile(cert_file):
        s.cacert = cert_file
    elif cert_dir and os.path.isdir(cert_dir):
        s.cacert = cert_dir
    elif os.path.isfile(DEBIAN_CA_FILE):
        s.cacert = DEBIAN_CA_FILE
    else:
        s.cacert = DEBIAN_CA_DIR
    for name in [n for n in environ if n.startswith(CREDENTIAL_PREFIX)]:
        del environ[name]
    for value in (s.secret_key, s.preauth_token):
        SECRETS.add(value)
    return s


def to_int(value, default=None):
    """Numbers arrive as JSON numbers or as decimal text."""
    if isinstance(value, bool):
        return default
    if isinstance(value, int):
        return value
    if isinstance(value, float) and value.is_integer():
        return int(value)
    if isinstance(value, str):
        try:
            return int(value.strip(), 10)
        except ValueError:
            return default
    return default


def auth_version_of(url):
    path = url.rstrip("/")
    if path.endswith("/v3"):
        return "3"
    if path.endswith("/v2.0"):
        return "2.0"
    return "1"


class AgentConnection(swift.Connection):
    user_agent = None

    def http_connection(self, url=None):
        return swift.http_connection(url if url else self.url, cacert=self.cacert, insecure=self.insecure,
                                     cert=self.cert, cert_key=self.cert_key,
                                     ssl_compression=self.ssl_compression, timeout=self.timeout,
                                     default_user_agent=self.user_agent)


def make_connection(s):
    version = auth_version_of(s.auth_url)
    os_options = {}
    if version == "1":
        user = s.access_key if ":" in s.access_key else "%s:%s" % (s.tenant_id, s.access_key)
    else:
        user = s.access_key
        os_options = {"tenant_name": s.tenant_id, "project_name": s.tenant_id}
    preauth = bool(s.preauth_url and s.preauth_token)
    conn = AgentConnection(authurl=s.auth_url, user=user, key=s.secret_key, retries=s.retries,
                           preauthurl=s.preauth_url if preauth else None,
                           preauthtoken=s.preauth_token if preauth else None,
                           starting_backoff=1, max_backoff=8, os_options=os_options,
                           auth_version=version, cacert=None if s.insecure else s.cacert,
                           insecure=s.insecure, timeout=60)
    conn.user_agent = s.user_agent or None
    return conn


def authenticate(conn):
    url, token = conn.get_auth()
    SECRETS.add(token)
    return url, token


# ---------------------------------------------------------------- channel

class Channel:
    def __init__(self, in_fd, out_fd):
        self.in_fd = in_fd
        self.out_fd = out_fd

    def _read_exactly(self, n):
        data = bytearray()
        while len(data) < n:
            try:
                got = os.read(self.in_fd, n - len(data))
            except InterruptedError:
                continue
            except OSError as e:
                raise ChannelClosed(str(e))
            if not got:
                if data:
                    raise ChannelClosed("unexpected end of a message")
                return None
            data += got
        return bytes(data)

    def read_message(self):
        head = self._read_exactly(4)
        if head is None:
            return None
        (length,) = struct.unpack("=I", head)
        if length == 0:
            return ""
        body = self._read_exactly(length)
        if body is None:
            raise ChannelClosed("unexpected end of a message")
        return body.decode("utf-8", errors="replace")

    def write_message(self, text):
        data = text.encode("utf-8")
        buf = struct.pack("=I", len(data)) + data
        view = memoryview(buf)
        while view:
            try:
                n = os.write(self.out_fd, view)
            except InterruptedError:
                continue
            except OSError as e:
                raise ChannelClosed(str(e))
            view = view[n:]

    def reply(self, obj):
        self.write_message(json.dumps(obj, separators=(",", ":")))


class Progress:
    """Sends a running counter at most every PROGRESS_INTERVAL seconds."""

    def __init__(self, channel, key):
        self.channel = channel
        self.key = key
        self.count = 0
        self.sent_at = time.monotonic()

    def add(self, n):
        self.reach(self.count + n)

    def reach(self, count):
        """A resent body starts again from 0: only new ground counts."""
        if count <= self.count:
            return
        self.count = count
        now = time.monotonic()
        if now - self.sent_at >= PROGRESS_INTERVAL:
            self.sent_at = now
            self.channel.reply({"success": True, "complete": False, self.key: self.count})


# ---------------------------------------------------------------- files

class SectionReader:
    """A window of a file for an upload body: progress, speed limit, and the
    seek/tell that swiftclient needs to send it again on a retry."""

    def __init__(self, f, offset, length, progress=None, max_speed=0):
        self.f = f
        self.offset = offset
        self.length = length
        self.pos = 0
        self.progress = progress  # called with the bytes of the window read so far
        self.max_speed = max_speed
        self.started = time.monotonic()
        self.sent = 0

    def read(self, size=-1):
        left = self.length - self.pos
        if size is None or size < 0 or size > left:
            size = left
        size = min(size, IO_CHUNK)
        if size <= 0:
            return b""
        self.f.seek(self.offset + self.pos)
        data = self.f.read(size)
        if len(data) != size:
            raise AgentError(CODE_LOCAL, "the local file became shorter while it was sent")
        self.pos += len(data)
        self._throttle(len(data))
        if self.progress:
            self.progress(self.pos)
        return data

    def _throttle(self, n):
        if not self.max_speed:
            return
        self.sent += n
        ahead = self.sent / self.max_speed - (time.monotonic() - self.started)
        if ahead > 0:
            time.sleep(ahead)

    def seek(self, pos, whence=0):
        if whence == 0:
            self.pos = pos
        elif whence == 1:
            self.pos += pos
        else:
            self.pos = self.length + pos
        return self.pos

    def tell(self):
        return self.pos

    def __len__(self):
        return self.length


def open_input(path):
    if not path or not os.path.isabs(path):
        raise AgentError(CODE_BAD_REQUEST, "fileInput must be an absolute path")
    try:
        f = open(path, "rb")
        size = os.fstat(f.fileno()).st_size
    except OSError as e:
        raise AgentError(CODE_LOCAL, "cannot read %s: %s" % (path, e.strerror), local_errno=e.errno)
    return f, size


def open_output(path):
    if not path or not os.path.isabs(path):
        raise AgentError(CODE_BAD_REQUEST, "fileOutput must be an absolute path")
    try:
        # The program made this file beside its destination; write it afresh,
        # and never through a link put in its place.
        fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC | os.O_CLOEXEC | os.O_NOFOLLOW, 0o600)
    except OSError as e:
        raise AgentError(CODE_LOCAL, "cannot write %s: %s" % (path, e.strerror), local_errno=e.errno)
    return os.fdopen(fd, "wb")


# ---------------------------------------------------------------- replies

def http_time_to_seconds(text):
    try:
        return int(email.utils.parsedate_to_datetime(text).timestamp())
    except (TypeError, ValueError, IndexError):
        return None


def listing_time_to_seconds(text):
    """Listing times carry microseconds; the object's own Last-Modified is
    the next whole second, and both must agree."""
    try:
        stamp = datetime.datetime.strptime(text[:19], "%Y-%m-%dT%H:%M:%S")
    except (TypeError, ValueError):
        return None
    fraction = text[20:] if len(text) > 20 and text[19] == "." else ""
    up = 1 if fraction.strip("0") else 0
    return calendar.timegm(stamp.timetuple()) + up


def unquote_etag(etag):
    return etag[1:-1] if len(etag) >= 2 and etag[0] == '"' and etag[-1] == '"' else etag


def properties_of(headers):
    props = {}
    modified = http_time_to_seconds(headers.get("last-modified", ""))
    if modified is None and headers.get("x-timestamp"):
        modified = int(float(headers["x-timestamp"]))
    if modified is not None:
        props["LastModified"] = modified
    if "content-length" in headers:
        props["ContentLength"] = to_int(headers["content-length"], 0)
    if "etag" in headers:
        props["ETag"] = unquote_etag(headers["etag"])
    if "content-type" in headers:
        props["ContentType"] = headers["content-type"]
    return props


def failure(code, message, response="", local_errno=None):
    reply = {"success": False, "error_code": code, "error_message": SECRETS.mask(message)}
    if response:
        reply["error_response"] = SECRETS.mask(response)
    if local_errno:
        reply["local_errno"] = local_errno
    return reply


def failure_of(exc):
    """The failed reply of an exception raised while serving a request."""
    if isinstance(exc, AgentError):
        return failure(exc.code, exc.message, exc.response, exc.local_errno)
    if isinstance(exc, ClientException):
        body = exc.http_response_content
        if isinstance(body, bytes):
            body = body.decode("utf-8", errors="replace")
        body = (body or "")[:4096]
        if exc.http_status is None:
            return failure(CODE_STORE_FAILED, str(exc), body)
        return failure(exc.http_status, str(exc), body)
    if isinstance(exc, BrokenPipeError):
        # The store closed the connection under an upload: the program logs
        # in again once and resends.
        return failure(408, "Broken pipe")
    if RequestsTimeout and isinstance(exc, RequestsTimeout):
        return failure(408, "timed out: %s" % exc)
    if isinstance(exc, TimeoutError):
        return failure(408, "timed out: %s" % exc)
    if RequestsConnectionError and isinstance(exc, RequestsConnectionError):
        return failure(CODE_UNREACHABLE, "cannot reach the store: %s" % exc)
    if isinstance(exc, ConnectionError):
        return failure(CODE_UNREACHABLE, "cannot reach the store: %s" % exc)
    return failure(CODE_STORE_FAILED, "%s: %s" % (type(exc).__name__, exc))


def need(req, key):
    value = req.get(key)
    if not isinstance(value, str) or not value:
        raise AgentError(CODE_BAD_REQUEST, "missing %s" % key)
    return value


def segment_size_of(req):
    size = to_int(req.get("segmentSize", DEFAULT_SEGMENT_SIZE))
    if not size or size <= 0:
        raise AgentError(CODE_BAD_REQUEST, "bad segmentSize")
    return size


# ---------------------------------------------------------------- commands

class Agent:
    def __init__(self, conn, channel, settings):
        self.conn = conn
        self.channel = channel
        self.settings = settings
        self.page_size = DEFAULT_PAGE_SIZE

    # --- downloads

    def get_object(self, req):
        container, name = need(req, "container"), need(req, "name")
        output = need(req, "fileOutput")
        if not os.path.isabs(output):
            raise AgentError(CODE_BAD_REQUEST, "fileOutput must be an absolute path")
        ranged = "RangeStart" in req or "RangeEnd" in req
        headers = {}
        start = end = 0
        if ranged:
            start, end = to_int(req.get("RangeStart")), to_int(req.get("RangeEnd"))
            if start is None or end is None or start < 0 or end < start:
                raise AgentError(CODE_BAD_REQUEST, "bad range %r-%r" % (req.get("RangeStart"), req.get("RangeEnd")))
            headers["Range"] = "bytes=%d-%d" % (start, end)
        rheaders, body = self.conn.get_object(container, name, resp_chunk_size=IO_CHUNK, headers=headers)
        # A store that ignores the range sends the whole object: keep the range.
        skip, keep = 0, None
        if ranged and "content-range" not in rheaders:
            skip, keep = start, end - start + 1
        progress = Progress(self.channel, "downloaded")
        with open_output(output) as out:
            for chunk in body:
                if skip:
                    cut = min(skip, len(chunk))
                    chunk, skip = chunk[cut:], skip - cut
                if keep is not None:
                    chunk, keep = chunk[:keep], keep - min(keep, len(chunk))
                if chunk:
                    self._write(out, output, chunk)
                    progress.add(len(chunk))
        reply = {"success": True, "complete": True, "downloaded": progress.count}
        if not ranged:
            reply["Properties"] = properties_of(rheaders)
        return reply

    @staticmethod
    def _write(out, path, data):
        try:
            out.write(data)
        except OSError as e:
            raise AgentError(CODE_LOCAL, "cannot write %s: %s" % (path, e.strerror), local_errno=e.errno)

    # --- stat

    def head_object(self, req):
        headers = self.conn.head_object(need(req, "container"), need(req, "name"))
        return {"success": True, "Properties": properties_of(headers)}

    def head_container(self, req):
        self.conn.head_container(need(req, "container"))
        return {"success": True}

    # --- uploads

    def put_object(self, req):
        container, name = need(req, "container"), need(req, "name")
        headers = req.get("headers") if isinstance(req.get("headers"), dict) else {}
        f, size = open_input(need(req, "fileInput"))
        old_prefix = self._segment_prefix_of(container, name)
        with f:
            progress = Progress(self.channel, "uploaded")
            self._put_section(container, name, f, 0, size, progress.reach, {k: str(v) for k, v in headers.items()})
        if old_prefix:
            self._delete_below(container, old_prefix)
        return {"success": True, "complete": True, "uploaded": size,
                "Properties": properties_of(self.conn.head_object(container, name))}

    def _put_section(self, container, name, f, offset, length, progress=None, headers=None):
        reader = SectionReader(f, offset, length, progress, self.settings.max_send_speed)
        self.conn.put_object(container, name, contents=reader, content_length=length,
                             chunk_size=IO_CHUNK, headers=headers or {})

    def put_large_object(self, req):
        container, name = need(req, "container"), need(req, "name")
        segment_size = segment_size_of(req)
        f, size = open_input(need(req, "fileInput"))
        with f:
            large = self._store(container, name, f, size, segment_size,
                                lambda n: self.channel.reply({"success": True, "complete": False, "segment_size": n}))
        return {"success": True, "complete": True, "large_object": large,
                "Properties": properties_of(self.conn.head_object(container, name))}

    def put_large_or_objects(self, req):
        container = need(req, "container")
        segment_size = segment_size_of(req)
        files = req.get("fileList")
        if not isinstance(files, list):
            raise AgentError(CODE_BAD_REQUEST, "missing fileList")
        for entry in files:
            if not isinstance(entry, dict):
                raise AgentError(CODE_BAD_REQUEST, "bad fileList entry")
            name, path = need(entry, "name"), need(entry, "fileInput")
            f, size = open_input(path)
            with f:
                large = self._store(container, name, f, size, segment_size,
                                    lambda n: self.channel.reply({"success": True, "object_complete": False,
                                                                  "complete": False, "segment_size": n}))
            self.channel.reply({"success": True, "object_complete": True, "complete": False, "object": name,
                                "large_object": large,
                                "Properties": properties_of(self.conn.head_object(container, name))})
        return {"success": True, "complete": True}

    def _store(self, container, name, f, size, segment_size, segment_done):
        """One file as one object, or above the segment size as a dynamic
        large object; returns whether it became a large object."""
        # Segments of an earlier large object of this name go once the new
        # object is in place.
        old_prefix = self._segment_prefix_of(container, name)
        large = size > segment_size
        if not large:
            self._put_section(container, name, f, 0, size)
        else:
            prefix = "%s/%.6f/%d/%d/" % (name, time.time(), size, segment_size)
            for index, offset in enumerate(range(0, size, segment_size)):
                length = min(segment_size, size - offset)
                self._put_section(container, "%s%08d" % (prefix, index), f, offset, length)
                segment_done(length)
            manifest = "%s/%s" % (quote(container, safe=""), quote(prefix))
            self.conn.put_object(container, name, contents=b"", content_length=0,
                                 headers={"X-Object-Manifest": manifest})
        if old_prefix and (not large or old_prefix != prefix):
            self._delete_below(container, old_prefix)
        return large

    def _segment_prefix_of(self, container, name):
        """The segment prefix of the large object at name, when its segments
        lie below its own name in the same container."""
        try:
            headers = self.conn.head_object(container, name)
        except ClientException as e:
            if e.http_status == 404:
                return None
            raise
        manifest = headers.get("x-object-manifest", "")
        own = "%s/%s/" % (container, name)
        manifest = unquote(manifest)
        if manifest.startswith(own):
            return manifest[len(container) + 1:]
        return None

    def _delete_below(self, container, prefix):
        _, items = self.conn.get_container(container, prefix=prefix, full_listing=True)
        for item in items:
            try:
                self.conn.delete_object(container, item["name"])
            except ClientException as e:
                if e.http_status != 404:
                    raise

    # --- listing

    def list_objects(self, req):
        container = need(req, "container")
        prefix = req.get("Prefix") or None
        marker = req.get("Marker") or None
        delimiter = req.get("Delimiter") or None
        _, items = self.conn.get_container(container, prefix=prefix, marker=marker, delimiter=delimiter,
                                           limit=self.page_size)
        folders, files = [], []
        for item in items:
            if "subdir" in item:
                folders.append({"Name": item["subdir"]})
                continue
            props = {"ContentType": item.get("content_type", ""), "ContentLength": item.get("bytes", 0),
                     "ETag": item.get("hash", "")}
            modified = listing_time_to_seconds(item.get("last_modified", ""))
            if modified is not None:
                props["LastModified"] = modified
            files.append({"Name": item["name"], "Properties": props})
        reply = {"success": True, "count": len(items), "folder": folders, "file": files}
        if items and len(items) >= self.page_size:
            last = items[-1]
            reply["NextMarker"] = last.get("subdir") or last.get("name")
        return reply

    # --- removal

    def delete_large_or_objects(self, req):
        container = need(req, "container")
        names = req.get("fileList")
        if not isinstance(names, list) or not all(isinstance(n, str) and n for n in names):
            raise AgentError(CODE_BAD_REQUEST, "missing fileList")
        for name in names:
            try:
                self._delete_object(container, name)
            except ClientException as e:
                if e.http_status != 404:
                    raise  # the last reply of this request
                reply = failure_of(e)
                reply.update({"complete": False, "object": name})
                self.channel.reply(reply)
                continue
            self.channel.reply({"success": True, "complete": False, "object": name})
        return {"success": True, "complete": True}

    def _delete_object(self, container, name):
        # A large object goes with its segments; the manifest first, so that
        # no half object is ever visible.
        prefix = self._segment_prefix_of(container, name)
        self.conn.delete_object(container, name)
        if prefix:
            self._delete_below(container, prefix)

    # --- authentication

    def get_auth(self, req):
        self.conn.url = self.conn.token = None
        self.conn.os_options.pop("object_storage_url", None)
        authenticate(self.conn)
        return {"success": True}

    def get_auth_info(self, req):
        if not self.conn.url or not self.conn.token:
            authenticate(self.conn)
        return {"success": True, "endpoint": self.conn.url, "token": self.conn.token}

    # --- account

    def list_regions(self, req):
        # Log-ins of tempauth and of this helper's Keystone road carry no
        # catalogue to read regions from.
        return {"success": True, "region": []}

    def list_containers(self, req):
        _, items = self.conn.get_account(full_listing=True)
        return {"success": True, "container": [{"Name": item["name"]} for item in items]}

    def put_container(self, req):
        response = {}
        self.conn.put_container(need(req, "container"), response_dict=response)
        if response.get("status") == 202:
            return failure(202, "container exists")
        return {"success": True}

    COMMANDS = {
        "getObject": get_object,
        "headObject": head_object,
        "headContainer": head_container,
        "putObject": put_object,
        "putLargeObject": put_large_object,
        "putLargeOrObjects": put_large_or_objects,
        "listObjects": list_objects,
        "deleteLargeOrObjects": delete_large_or_objects,
        "getAuth": get_auth,
        "getAuthInfo": get_auth_info,
        "listRegions": list_regions,
        "listContainers": list_containers,
        "putContainer": put_container,
    }

    def serve(self, text):
        try:
            req = json.loads(text)
        except ValueError:
            return failure(CODE_BAD_REQUEST, "request is not JSON")
        if not isinstance(req, dict):
            return failure(CODE_BAD_REQUEST, "request is not a JSON object")
        fn = req.get("fn")
        command = self.COMMANDS.get(fn) if isinstance(fn, str) else None
        if command is None:
            return failure(CODE_BAD_REQUEST, "unsupported command %s" % str(fn)[:64])
        try:
            return command(self, req)
        except ChannelClosed:
            raise
        except Exception as e:  # every failure of a request is its reply
            SECRETS.add(self.conn.token)  # swiftclient may have logged in again on its own
            reply = failure_of(e)
            log.warning("%s failed: %s", fn, reply["error_message"])
            return reply

    def run(self):
        while True:
            text = self.channel.read_message()
            if text is None:
                return
            self.channel.reply(self.serve(text))


# ---------------------------------------------------------------- start

def take_channel():
    """Moves the socket off descriptors 0 and 1, so that a stray print of a
    library goes to standard error and not into the protocol."""
    in_fd, out_fd = os.dup(0), os.dup(1)
    for fd in (in_fd, out_fd):
        os.set_inheritable(fd, False)
    null = os.open(os.devnull, os.O_RDONLY)
    os.dup2(null, 0)
    os.close(null)
    os.dup2(2, 1)
    return Channel(in_fd, out_fd)


def start_complaint(settings, conn):
    """The first message's text: None when the store accepted us."""
    if not settings.complete():
        return "missing connection settings"
    if settings.preauth_url and settings.preauth_token:
        return None  # a new token is fetched when the old one has expired
    try:
        authenticate(conn)
    except Exception as e:
        reply = failure_of(e)
        if reply["error_code"] == 401:
            return REFUSED_LOGIN
        return "authentication failed (%d): %s" % (reply["error_code"], reply["error_message"])
    return None


def main():
    signal.signal(signal.SIGTERM, signal.SIG_DFL)
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    setup_logging()
    channel = take_channel()
    settings = read_settings(os.environ)
    if settings.insecure:
        log.warning("certificate checks of the store are off (OPENSTACK_INSECURE)")
    conn = make_connection(settings)
    try:
        complaint = start_complaint(settings, conn)
        if complaint:
            log.error("not started: %s", complaint)
            channel.write_message(complaint)
            return 1
        channel.write_message("start")
        agent = Agent(conn, channel, settings)
        page = to_int(os.environ.get("SWIFT_AGENT_PAGE_SIZE", ""), 0)
        if page and page > 0:
            agent.page_size = page
        agent.run()
    except ChannelClosed:
        pass
    return 0


if __name__ == "__main__":
    status = main()
    # Nothing is left to write: skipping the interpreter's teardown lets a
    # pool's helpers end at once when the program hangs up on them.
    logging.shutdown()
    os._exit(status)
