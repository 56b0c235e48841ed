#!/usr/bin/env bash
# Fuzzes the workbook readers (.xlsx, .csv, .xls through its reading process, and
# our own reading of the .xls compound file and workbook stream in-process) with clang's libFuzzer (AddressSanitizer and
# UndefinedBehaviorSanitizer on) for a fixed time per target, starting from the
# small corpus in fuzz/corpus. Exits non-zero on a crash, a hang, a leak or a
# sanitizer report. Usage: scripts/fuzz.sh [seconds per target, default 30]
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET="${1:-30}"
scripts/deps.sh clang libclang-rt-14-dev libfreexl-dev libzip-dev qt6-base-dev pkg-config
OUT=build/fuzz
mkdir -p "$OUT"
CXXFLAGS="-std=c++17 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I. $(pkg-config --cflags Qt6Core)"
LIBS="$(pkg-config --libs Qt6Core) -lzip -lfreexl"
SRCS="platform/excel/Biff.cpp platform/excel/Book.cpp platform/excel/XlsxReader.cpp platform/excel/XlsReader.cpp platform/excel/CsvReader.cpp"
status=0
for kind in xlsx csv xls biff; do
  bin="$OUT/fuzz_$kind"
  target=fuzz/fuzz_workbook.cpp
  [ "$kind" = biff ] && target=fuzz/fuzz_biff.cpp
  clang++ $CXXFLAGS -DFUZZ_SUFFIX="\"$kind\"" "$target" $SRCS $LIBS -o "$bin"
  work="$OUT/corpus-$kind"
  mkdir -p "$work" "$OUT/artifacts-$kind"
  # -timeout: one input longer than 10 s is a hang; -rss_limit_mb: a blow-up.
  if ! "$bin" -max_total_time="$SECONDS_PER_TARGET" -timeout=10 -rss_limit_mb=2048 -max_len=262144 \
       -print_final_stats=1 -artifact_prefix="$OUT/artifacts-$kind/" "$work" "fuzz/corpus/$kind" > "$OUT/fuzz_$kind.log" 2>&1; then
    echo "fuzz_$kind: FAILED (see $OUT/fuzz_$kind.log)"; tail -40 "$OUT/fuzz_$kind.log"; status=1
  else
    echo "fuzz_$kind: $(grep -E 'stat::number_of_executed_units' "$OUT/fuzz_$kind.log" | tail -1 | awk '{print $2}') runs, no crash"
  fi
done
exit $status
