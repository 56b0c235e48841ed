# Sourced: starts and stops a private PostgreSQL 15 cluster on a private port and
# socket folder, and exports PELLOR_TEST_PG, the connection string tests use.
PG_BIN=/usr/lib/postgresql/15/bin
PG_PORT="${PG_PORT:-55432}"
pg_start() {
  PG_DIR="$1"
  local runas=""
  if [ "$(id -u)" -eq 0 ]; then runas="runuser -u postgres --"; fi
  rm -rf "$PG_DIR"; mkdir -p "$PG_DIR"
  [ -n "$runas" ] && chown postgres "$PG_DIR"
  $runas "$PG_BIN/initdb" -D "$PG_DIR/data" -U pellor --auth=trust -E UTF8 --locale=C.UTF-8 >"$PG_DIR/initdb.log" 2>&1
  $runas "$PG_BIN/pg_ctl" -D "$PG_DIR/data" -l "$PG_DIR/server.log" -w \
    -o "-p $PG_PORT -k $PG_DIR -c listen_addresses='' -c fsync=off -c max_connections=200" start >/dev/null
  PELLOR_TEST_PG="Provider=PostgreSQL;Data Source=$PG_DIR:$PG_PORT;Initial Catalog=postgres;User ID=pellor;Password="
  export PELLOR_TEST_PG
  PG_RUNAS="$runas"
}
pg_stop() {
  [ -n "${PG_DIR:-}" ] && $PG_RUNAS "$PG_BIN/pg_ctl" -D "$PG_DIR/data" -m fast stop >/dev/null 2>&1 || true
}
