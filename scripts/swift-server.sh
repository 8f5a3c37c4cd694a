#!/usr/bin/env bash
# swift-server.sh: an OpenStack Swift of one replica on 127.0.0.1 (tempauth,
# memcached for its tokens), for the tests of the object-storage road.
#
#   swift-server.sh start  DIR   write the settings and rings into DIR (first time),
#                                start the servers, print the auth settings
#   swift-server.sh stop   DIR   stop exactly the processes whose ids are in DIR/run
#   swift-server.sh status DIR
#
# Ports: SWIFT_PORT_BASE (proxy; object +1, container +2, account +3, memcached +4).
# Unset, the first start picks a free base and keeps it in DIR/etc/port_base.
# The auth settings go to standard output and to DIR/auth.env as ST_AUTH, ST_USER
# and ST_KEY (export lines); the key is a test key of this throw-away store.
#
# Needs Debian's swift, swift-proxy, swift-account, swift-container,
# swift-object, python3-swiftclient and memcached (scripts/install-deps.sh).
# Data lives in DIR/srv/node/d1 (user xattrs needed, e.g. ext4); logs in DIR/log.
# The servers run in the foreground as the current user, one process each; only
# /etc/swift/swift.conf (hash prefix and policy 0 of the swift package) is read
# from outside DIR.
set -euo pipefail

cmd=${1:-}; D=${2:-}
if [[ -z "$cmd" || -z "$D" ]]; then
  sed -n '2,21p' "$0" >&2; exit 2
fi
mkdir -p "$D"; D=$(cd "$D" && pwd)
ETC=$D/etc; RUN=$D/run; LOG=$D/log; DEV=$D/srv/node
PY=/usr/bin/python3; [[ -x $PY ]] || PY=python3   # swiftclient lives in Debian's python
USER_NAME="test:tester"; KEY="testing"
SERVERS=(memcached object container account proxy)

port_busy() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

base_is_free() {
  local p
  for p in $(seq "$1" $(($1 + 4))); do port_busy "$p" && return 1; done
  return 0
}

choose_base() {
  if [[ -n "${SWIFT_PORT_BASE:-}" ]]; then echo "$SWIFT_PORT_BASE"; return; fi
  if [[ -f "$ETC/port_base" ]]; then cat "$ETC/port_base"; return; fi
  # Start somewhere random so that stores started side by side rarely collide,
  # and below the kernel's ephemeral range: a port there can be the local end
  # of some client's connection, which a connect test cannot see but which
  # makes the server's bind fail.
  local low top b tries
  low=$(cut -f1 /proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || echo 32768)
  top=$(( low - 10 < 30000 ? low - 10 : 30000 ))
  (( top > 12000 )) || top=12000
  for tries in $(seq 1 200); do
    b=$((10000 + (RANDOM % ((top - 10000) / 10)) * 10))
    if base_is_free "$b"; then echo "$b"; return; fi
  done
  echo "swift-server: no free port base found" >&2; exit 1
}

set_ports() {
  BASE=$1
  P_PROXY=$BASE; P_OBJ=$((BASE+1)); P_CONT=$((BASE+2)); P_ACC=$((BASE+3)); P_MC=$((BASE+4))
  AUTH_URL="http://127.0.0.1:$P_PROXY/auth/v1.0"
}
set_ports "$(choose_base)"

port_of() {
  case "$1" in
    memcached) echo "$P_MC" ;; object) echo "$P_OBJ" ;; container) echo "$P_CONT" ;;
    account) echo "$P_ACC" ;; proxy) echo "$P_PROXY" ;;
  esac
}

write_configs() {
  mkdir -p "$ETC" "$RUN" "$LOG" "$DEV/d1"
  local me; me=$(id -un)
  local common="[DEFAULT]
bind_ip = 127.0.0.1
workers = 0
user = $me
swift_dir = $ETC
devices = $DEV
mount_check = false
disable_fallocate = true
log_level = INFO
"
  local s
  for s in object container account; do
    printf '%sbind_port = %s\n\n[pipeline:main]\npipeline = %s-server\n\n[app:%s-server]\nuse = egg:swift#%s\n' \
      "$common" "$(port_of "$s")" "$s" "$s" "$s" > "$ETC/$s-server.conf"
  done
  cat > "$ETC/proxy-server.conf" <<CONF
[DEFAULT]
bind_ip = 127.0.0.1
bind_port = $P_PROXY
workers = 0
user = $me
swift_dir = $ETC
log_level = INFO

[pipeline:main]
pipeline = catch_errors gatekeeper healthcheck proxy-logging cache listing_formats bulk tempauth copy slo dlo versioned_writes proxy-logging proxy-server

[app:proxy-server]
use = egg:swift#proxy
account_autocreate = true
allow_account_management = true
# A busy test machine answers late; the defaults (0.5 s, 10 s) give 503s.
conn_timeout = 5
node_timeout = 60

[filter:tempauth]
use = egg:swift#tempauth
user_test_tester = $KEY .admin

[filter:cache]
use = egg:swift#memcache
memcache_servers = 127.0.0.1:$P_MC

[filter:catch_errors]
use = egg:swift#catch_errors
[filter:gatekeeper]
use = egg:swift#gatekeeper
[filter:healthcheck]
use = egg:swift#healthcheck
[filter:proxy-logging]
use = egg:swift#proxy_logging
[filter:listing_formats]
use = egg:swift#listing_formats
[filter:bulk]
use = egg:swift#bulk
[filter:copy]
use = egg:swift#copy
[filter:slo]
use = egg:swift#slo
[filter:dlo]
use = egg:swift#dlo
[filter:versioned_writes]
use = egg:swift#versioned_writes
CONF
  # Rings: part power 8, one replica, one device each; built in one Python
  # process, which is many times quicker than nine runs of swift-ring-builder.
  "$PY" - "$ETC" "$P_OBJ" "$P_CONT" "$P_ACC" <<'PY'
import sys
from swift.common.ring import RingBuilder
etc = sys.argv[1]
for name, port in zip(("object", "container", "account"), sys.argv[2:5]):
    builder = RingBuilder(8, 1, 1)
    builder.add_dev({"region": 1, "zone": 1, "ip": "127.0.0.1", "port": int(port), "device": "d1", "weight": 100})
    builder.rebalance()
    builder.get_ring().save("%s/%s.ring.gz" % (etc, name))
PY
  echo "$BASE" > "$ETC/port_base"
}

all_listen() {
  local s
  for s in "${SERVERS[@]}"; do port_busy "$(port_of "$s")" || return 1; done
}

is_running() { [[ -f "$RUN/$1.pid" ]] && kill -0 "$(cat "$RUN/$1.pid")" 2>/dev/null; }

auth_works() {
  "$PY" - "$AUTH_URL" "$USER_NAME" "$KEY" >/dev/null 2>&1 <<'PY'
import sys, urllib.request
req = urllib.request.Request(sys.argv[1], headers={"X-Auth-User": sys.argv[2], "X-Auth-Key": sys.argv[3]})
with urllib.request.urlopen(req, timeout=2) as r:
    sys.exit(0 if r.headers.get("X-Auth-Token") else 1)
PY
}

start() {
  [[ -f /etc/swift/swift.conf ]] || { echo "swift-server: missing /etc/swift/swift.conf: install Debian's swift package" >&2; exit 1; }
  # A port taken between the choice and the bind: try another base, unless the
  # caller fixed it.
  local attempt rc
  for attempt in 1 2 3 4 5; do
    rc=0; start_once || rc=$?
    [[ $rc == 3 && -z "${SWIFT_PORT_BASE:-}" ]] || break
    echo "swift-server: a port of base $BASE was taken; trying another base" >&2
    rm -f "$ETC/port_base"
    set_ports "$(choose_base)"
  done
  if [[ $rc == 3 ]]; then echo "swift-server: no port base could be bound" >&2; rc=1; fi
  return "$rc"
}

# Exit status 3: a server could not bind its port.
start_once() {
  local s
  for s in "${SERVERS[@]}"; do
    if ! is_running "$s" && port_busy "$(port_of "$s")"; then
      echo "swift-server: port $(port_of "$s") ($s) is in use; choose another SWIFT_PORT_BASE" >&2; exit 1
    fi
  done
  if [[ ! -f "$ETC/proxy-server.conf" || "$(cat "$ETC/port_base" 2>/dev/null)" != "$BASE" ]]; then write_configs; fi
  mkdir -p "$RUN" "$LOG"
  if ! is_running memcached; then
    memcached -l 127.0.0.1 -p "$P_MC" -U 0 -m 64 -u "$(id -un)" > "$LOG/memcached.log" 2>&1 &
    echo $! > "$RUN/memcached.pid"
  fi
  for s in object container account proxy; do
    if ! is_running "$s"; then
      "swift-$s-server" "$ETC/$s-server.conf" -v > "$LOG/$s.log" 2>&1 &
      echo $! > "$RUN/$s.pid"
    fi
  done
  # Up when every server listens and tempauth hands out a token (at most
  # about 60 s).
  local ok=0 i
  for i in $(seq 1 600); do
    if all_listen && auth_works; then ok=1; break; fi
    for s in "${SERVERS[@]}"; do
      if ! is_running "$s"; then
        echo "swift-server: $s exited, see $LOG/$s.log" >&2; tail -5 "$LOG/$s.log" >&2 || true; stop >&2
        if grep -Eqi "address already in use|could not bind" "$LOG/$s.log"; then return 3; fi
        exit 1
      fi
    done
    sleep 0.1
  done
  if [[ $ok != 1 ]]; then echo "swift-server: not up after 60 s, see $LOG/" >&2; stop >&2; exit 1; fi
  printf 'export ST_AUTH=%s\nexport ST_USER=%s\nexport ST_KEY=%s\n' "$AUTH_URL" "$USER_NAME" "$KEY" > "$D/auth.env"
  cat "$D/auth.env"
}

stop() {
  # Signal all first, then wait for each: the servers take a while to wind down.
  local s pid pids=()
  for s in "${SERVERS[@]}"; do
    [[ -f "$RUN/$s.pid" ]] || continue
    pid=$(cat "$RUN/$s.pid")
    kill "$pid" 2>/dev/null && pids+=("$pid")
  done
  for pid in "${pids[@]}"; do
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then kill -9 "$pid" 2>/dev/null || true; fi
  done
  for s in "${SERVERS[@]}"; do rm -f "$RUN/$s.pid"; done
  echo "# swift-server stopped ($D)"
}

status() {
  local s
  for s in "${SERVERS[@]}"; do
    if is_running "$s"; then echo "$s: running, pid $(cat "$RUN/$s.pid")"; else echo "$s: stopped"; fi
  done
}

case "$cmd" in
  start) start ;;
  stop) stop ;;
  status) status ;;
  *) echo "swift-server: unknown command $cmd (start|stop|status)" >&2; exit 2 ;;
esac
