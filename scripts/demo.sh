#!/usr/bin/env bash
# Builds Pellor and starts the corvanta host on the embedded SQLite demo database,
# or with --postgres on a private local PostgreSQL cluster made for the demo.
set -euo pipefail
cd "$(dirname "$0")/.."
POSTGRES=""
if [ "${1:-}" = "--postgres" ]; then
  POSTGRES=1
  shift
fi
scripts/deps.sh $(cat scripts/build-packages.txt) fonts-wqy-microhei fonts-noto-cjk ${POSTGRES:+postgresql}
# ccache keeps a rebuild of an unchanged tree (a fresh checkout, a second clone) short;
# paths are taken relative to the checkout so that clones in other folders share it.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build build -j2
DATA="${PELLOR_DEMO_DIR:-$HOME/.local/share/pellor-demo}"
if [ -n "$POSTGRES" ]; then
  exec scripts/demo-postgres.sh "$DATA-pg" "$@"
fi
if [ ! -f "$DATA/trade.db" ]; then
  mkdir -p "$DATA"
  build/bin/corvanta --create-demo "$DATA"
fi
exec build/bin/corvanta --data "$DATA" "$@"
