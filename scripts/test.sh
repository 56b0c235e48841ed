#!/usr/bin/env bash
# Builds Pellor and runs every test: SQLite always, PostgreSQL on a private cluster.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh $(cat scripts/build-packages.txt) postgresql fonts-wqy-microhei
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2
. scripts/pg.sh
pg_start "$PWD/build/pg"
trap pg_stop EXIT
export PELLOR_TEST_PG
ctest --test-dir build --output-on-failure -j2
