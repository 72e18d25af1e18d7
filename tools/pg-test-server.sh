#!/usr/bin/env bash
# A private PostgreSQL server for one test run.
#
#   pg-test-server.sh start STATE_DIR   starts a server, writes STATE_DIR/conninfo
#   pg-test-server.sh stop STATE_DIR    stops it and removes its files
#
# The server lives in a temporary folder, listens on 127.0.0.1 at a free port
# and on a socket in its own folder, and runs as an unprivileged user when the
# run is root's (the server refuses to run as root). Durability is switched
# off: the data is thrown away at the end.
#
# start always succeeds: when no server can be started, STATE_DIR/conninfo
# holds "unavailable: <reason>" and the tests that need the server skip with
# that reason instead of failing for a missing tool.
set -uo pipefail

cmd="${1:-}"
state="${2:-}"
if [ -z "$cmd" ] || [ -z "$state" ]; then
  echo "usage: $0 start|stop STATE_DIR" >&2
  exit 2
fi
mkdir -p "$state"
conninfo="$state/conninfo"

unavailable() {
  echo "unavailable: $*" >"$conninfo"
  echo "PostgreSQL test server unavailable: $*"
  exit 0
}

bindir() {
  local d
  for d in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
    [ -x "$d/initdb" ] && [ -x "$d/pg_ctl" ] && { echo "$d"; return; }
  done
  command -v pg_ctl >/dev/null 2>&1 && dirname "$(command -v pg_ctl)"
}

# Runs a command as the server's owner.
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u "$owner" -- "$@"
  else
    "$@"
  fi
}

port_in_use() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

start() {
  local bin
  bin="$(bindir)"
  [ -n "$bin" ] || unavailable "initdb and pg_ctl not found (install the postgresql package)"
  owner="$(id -un)"
  if [ "$(id -u)" -eq 0 ]; then
    owner=nobody
    command -v runuser >/dev/null 2>&1 || unavailable "runuser not found to start the server as an unprivileged user"
  fi
  local dir
  dir="$(mktemp -d /tmp/vcrm-pgtest.XXXXXX)" || unavailable "cannot create a temporary folder"
  chmod 700 "$dir"
  [ "$(id -u)" -eq 0 ] && chown "$owner" "$dir"
  echo "$dir" >"$state/server-dir"
  # the server remembers which state folder started it: a copy of the build
  # folder (same files, another folder) must not stop this run's server
  state_id >"$dir/state-id"
  if ! as_owner "$bin/initdb" -D "$dir/data" -U vcrm --auth=trust --encoding=UTF8 --locale=C.UTF-8 \
       >"$dir/initdb.log" 2>&1; then
    unavailable "initdb failed: $(tail -3 "$dir/initdb.log" | tr '\n' ' ')"
  fi
  local attempt port
  for attempt in 1 2 3 4 5 6 7 8; do
    port=$((20000 + (RANDOM * 7 + $$ + attempt) % 40000))
    port_in_use "$port" && continue
    if as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start \
         -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off \
             -c full_page_writes=off -c max_connections=200 -c shared_buffers=64MB" >/dev/null 2>&1; then
      echo "host=127.0.0.1 port=$port user=vcrm dbname=postgres" >"$conninfo"
      echo "$bin" >"$state/bindir"
      echo "PostgreSQL test server on port $port in $dir"
      return
    fi
  done
  unavailable "the server did not start: $(tail -3 "$dir/server.log" 2>/dev/null | tr '\n' ' ')"
}

# The state folder's device and inode: another folder, even one seen at the
# same path (a copy, a bind mount), has others.
state_id() {
  stat -c %d:%i "$state"
}

stop() {
  [ -f "$state/server-dir" ] || { rm -f "$conninfo"; return; }
  local dir bin
  dir="$(cat "$state/server-dir")"
  if [ "$(cat "$dir/state-id" 2>/dev/null)" != "$(state_id)" ]; then
    # another run's server (its folder copied with the build): not ours to stop
    rm -f "$state/server-dir" "$state/bindir" "$conninfo"
    return
  fi
  bin="$(cat "$state/bindir" 2>/dev/null || bindir)"
  owner="$(stat -c %U "$dir" 2>/dev/null || id -un)"
  if [ -f "$dir/data/postmaster.pid" ] && [ -n "$bin" ]; then
    as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
  rm -f "$state/server-dir" "$state/bindir" "$conninfo"
}

case "$cmd" in
  start) stop; start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop STATE_DIR" >&2; exit 2 ;;
esac
