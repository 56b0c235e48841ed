#!/usr/bin/env bash
# Builds Pellor and runs every test: SQLite always, PostgreSQL on a private cluster.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh $(cat scripts/build-packages.txt) postgresql fonts-wqy-microhei
# ccache keeps a rebuild of an unchanged tree (a fresh checkout, a second clone) short;
# paths are taken relative to the checkout so that clones in other folders share it.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build build -j2
. scripts/pg.sh
pg_start "$PWD/build/pg"
trap pg_stop EXIT
export PELLOR_TEST_PG
ctest --test-dir build --output-on-failure -j2
# The workbook readers under libFuzzer, 30 seconds a target (three targets).
scripts/fuzz.sh 30
