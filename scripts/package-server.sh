#!/usr/bin/env bash
# The local package server of the demo and the end-to-end tests, in the background.
#
#   scripts/package-server.sh start BUILD STATE [package_server.py options...]
#   scripts/package-server.sh stop STATE
#
# start serves BUILD/bin/packages and the remote configuration over HTTPS on loopback (see
# tools/testservers/package_server.py), writes STATE/skin_anima/Config.ini (BUILD's Config.ini
# with config_host and ca_bundle pointing at the server) and STATE/server.env, prints
# "READY <port> <CA file> <Config.ini>" and returns once the server answers. Extra options
# go to package_server.py, e.g. --write-config BUILD/bin/skin_anima/Config.ini so that the
# windowed program uses the server, or --limit-rate 2m to slow the download down.
# stop ends it (SIGTERM, then waits up to 10 s).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

usage() {
  echo "usage: $0 start BUILD STATE [options] | stop STATE" >&2
  exit 2
}

start() {
  local build=$1 state=$2
  shift 2
  mkdir -p "$state"
  state="$(cd "$state" && pwd)"
  if [[ -f $state/pid ]] && kill -0 "$(cat "$state/pid")" 2>/dev/null; then
    echo "a package server already runs for $state (pid $(cat "$state/pid"))" >&2
    exit 1
  fi
  rm -f "$state/ready"
  setsid python3 "$here/tools/testservers/package_server.py" --detached \
    --packages "$build/bin/packages" --config-template "$build/bin/skin_anima/Config.ini" \
    --state "$state" "$@" >"$state/ready" 2>"$state/server.log" </dev/null &
  echo $! >"$state/pid"
  for _ in $(seq 300); do
    if grep -q '^READY ' "$state/ready" 2>/dev/null; then
      cat "$state/ready"
      return 0
    fi
    kill -0 "$(cat "$state/pid")" 2>/dev/null || break
    sleep 0.1
  done
  echo "the package server did not start; see $state/server.log" >&2
  stop "$state"
  exit 1
}

stop() {
  local state=$1 pid
  [[ -f $state/pid ]] || return 0
  pid=$(cat "$state/pid")
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$state/pid"
}

case "${1:-}" in
  start) [[ $# -ge 3 ]] || usage; shift; start "$@" ;;
  stop) [[ $# -eq 2 ]] || usage; stop "$2" ;;
  *) usage ;;
esac
