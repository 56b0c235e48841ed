#!/usr/bin/env bash
# The demo on a private PostgreSQL cluster: DIR/cluster holds the cluster (kept
# between runs), DIR/machine the workstation's machine store. The cluster trusts
# local socket logins only, so no password exists to be shown anywhere.
#   scripts/demo-postgres.sh DIR [corvanta arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
DIR="$1"
shift
PG_BIN="${PG_BIN:-/usr/lib/postgresql/15/bin}"
PORT="${PELLOR_DEMO_PG_PORT:-55461}"
mkdir -p "$DIR"
DIR="$(cd "$DIR" && pwd)"
RUNAS=""
if [ "$(id -u)" -eq 0 ]; then
  RUNAS="runuser -u postgres --"
  chown postgres "$DIR"
fi
if [ ! -f "$DIR/cluster/PG_VERSION" ]; then
  (cd / && $RUNAS "$PG_BIN/initdb" -D "$DIR/cluster" -U pellor --auth=trust -E UTF8 --locale=C.UTF-8 \
     >"$DIR/initdb.log" 2>&1) || { cat "$DIR/initdb.log" >&2; exit 1; }
fi
if ! (cd / && $RUNAS "$PG_BIN/pg_ctl" -D "$DIR/cluster" status >/dev/null 2>&1); then
  (cd / && $RUNAS "$PG_BIN/pg_ctl" -D "$DIR/cluster" -l "$DIR/server.log" -w -t 60 \
     -o "-p $PORT -k $DIR -c listen_addresses=''" start >/dev/null) || { cat "$DIR/server.log" >&2; exit 1; }
fi
SERVER="host=$DIR port=$PORT user=pellor dbname=postgres"
if [ ! -f "$DIR/machine/Halvern/Corvanta.conf" ]; then
  PELLOR_MACHINE_CONFIG_DIR="$DIR/machine" build/bin/corvanta --create-demo "$DIR" --server "$SERVER"
fi
echo "demo-postgres: the cluster keeps running; stop it with: $RUNAS $PG_BIN/pg_ctl -D $DIR/cluster stop"
exec build/bin/corvanta --data "$DIR" "$@"
