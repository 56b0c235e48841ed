# Sourced: starts and stops a private PostgreSQL 15 cluster on a private port and
# socket folder, and exports PELLOR_TEST_PG, the connection string tests use.
#   . scripts/pg.sh; pg_start "$PWD/build/pg"; ...; pg_stop
# As root the cluster belongs to the postgres user (initdb refuses root). When that
# user cannot reach the folder (a checkout under /root), the cluster goes to /tmp.
PG_BIN="${PG_BIN:-/usr/lib/postgresql/15/bin}"
PG_PORT="${PG_PORT:-55432}"

pg_start() {
  PG_DIR="$1"
  PG_RUNAS=""
  if [ "$(id -u)" -eq 0 ]; then
    PG_RUNAS="runuser -u postgres --"
  fi
  if [ ! -x "$PG_BIN/initdb" ]; then
    echo "pg.sh: $PG_BIN/initdb not found (install the postgresql package)" >&2
    return 1
  fi
  if [ -f "$PG_DIR/data/postmaster.pid" ]; then
    (cd / && $PG_RUNAS "$PG_BIN/pg_ctl" -D "$PG_DIR/data" -m immediate stop >/dev/null 2>&1) || true
  fi
  rm -rf "$PG_DIR"
  mkdir -p "$PG_DIR"
  if [ -n "$PG_RUNAS" ]; then
    chown postgres "$PG_DIR"
    if ! (cd / && $PG_RUNAS test -w "$PG_DIR"); then
      rmdir "$PG_DIR" 2>/dev/null || true
      PG_DIR="$(mktemp -d /tmp/pellor-pg-XXXXXX)"
      chown postgres "$PG_DIR"
    fi
  fi
  if ! (cd / && $PG_RUNAS "$PG_BIN/initdb" -D "$PG_DIR/data" -U pellor --auth=trust -E UTF8 \
        --locale=C.UTF-8 >"$PG_DIR/initdb.log" 2>&1); then
    echo "pg.sh: initdb failed:" >&2
    cat "$PG_DIR/initdb.log" >&2
    return 1
  fi
  # No TCP listener: the socket folder and port number name the cluster.
  if ! (cd / && $PG_RUNAS "$PG_BIN/pg_ctl" -D "$PG_DIR/data" -l "$PG_DIR/server.log" -w -t 60 \
        -o "-p $PG_PORT -k $PG_DIR -c listen_addresses='' -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
        start >/dev/null); then
    echo "pg.sh: the server did not start:" >&2
    cat "$PG_DIR/server.log" >&2
    return 1
  fi
  PELLOR_TEST_PG="Provider=PostgreSQL;Data Source=$PG_DIR:$PG_PORT;Initial Catalog=postgres;User ID=pellor"
  export PELLOR_TEST_PG
  return 0
}

pg_stop() {
  if [ -n "${PG_DIR:-}" ] && [ -f "$PG_DIR/data/postmaster.pid" ]; then
    (cd / && ${PG_RUNAS:-} "$PG_BIN/pg_ctl" -D "$PG_DIR/data" -m fast stop >/dev/null 2>&1) || true
  fi
  case "${PG_DIR:-}" in
    /tmp/pellor-pg-*) rm -rf "$PG_DIR" ;;
  esac
  return 0
}
