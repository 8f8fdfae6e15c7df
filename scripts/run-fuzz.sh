#!/usr/bin/env bash
# Runs every libFuzzer target briefly over its seed corpus: run-fuzz.sh BIN_DIR SECONDS
# Every folder of fuzz/ with a CMakeLists.txt declares targets; each fuzz_* target it names must
# be built and have seeds, so that a target that was not built, or lost its seeds, fails the run
# instead of being skipped.
set -euo pipefail
bin=$1
seconds=${2:-10}
root=$(cd "$(dirname "$0")/.." && pwd)
status=0
shopt -s nullglob

declared=$(sed -n 's/^[[:space:]]*ky_add_fuzz([[:space:]]*\(fuzz_[A-Za-z0-9_]*\).*/\1/p' "$root"/fuzz/*/CMakeLists.txt | sort -u)
for name in $declared; do
  if [ ! -x "$bin/$name" ]; then
    echo "FAILED: $name is declared in fuzz/ but not built in $bin"
    status=1
  fi
  if [ -z "$(ls -A "$root/fuzz/corpus/$name" 2>/dev/null)" ]; then
    echo "FAILED: $name has no seeds in fuzz/corpus/$name"
    status=1
  fi
done

for target in "$bin"/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  seeds="$root/fuzz/corpus/$name"
  work=$(mktemp -d)
  [ -d "$seeds" ] && cp -r "$seeds"/. "$work"/ 2>/dev/null || true
  echo "== $name (${seconds}s)"
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
        "$work" >"$work.log" 2>&1; then
    tail -n 60 "$work.log"
    echo "FAILED: $name"
    status=1
  fi
  rm -rf "$work" "$work.log"
done
exit $status
