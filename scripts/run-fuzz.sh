#!/usr/bin/env bash
# Runs every libFuzzer target briefly over its seed corpus: run-fuzz.sh BIN_DIR SECONDS
# Every target folder of fuzz/ (fuzz/<group>/<target>/, the groups as in tests/) declares targets
# in its CMakeLists.txt; each fuzz_* target it names must be built and have seeds in
# fuzz/corpus/<target>/, so that a target that was not built, or lost its seeds, fails the run
# instead of being skipped.
set -euo pipefail
bin=$1
seconds=${2:-10}
root=$(cd "$(dirname "$0")/.." && pwd)
status=0
shopt -s nullglob
# bin/fuzz_<name> is a link to the program that holds the target (several targets share one),
# which runs the target it was started as.
# Targets that link a plug-in's objects and load the plug-in hold its exported classes twice,
# alike; only clashes between definitions that differ are faults.
export ASAN_OPTIONS="detect_odr_violation=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"

declared=$(sed -n 's/^[[:space:]]*ky_add_fuzz([[:space:]]*\(fuzz_[A-Za-z0-9_]*\).*/\1/p' "$root"/fuzz/*/*/CMakeLists.txt | sort -u)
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

# The targets run side by side, one per core; each keeps its own log, shown when it fails.
run_one() {
  local target=$1 name seeds work scratch
  name=$(basename "$target")
  seeds="$root/fuzz/corpus/$name"
  work=$(mktemp -d)
  # The target's own temporary folder, removed with the run: libFuzzer ends a run without the
  # target's clean-up at exit, and the folders a target makes for its process would stay.
  scratch=$(mktemp -d)
  [ -d "$seeds" ] && cp -r "$seeds"/. "$work"/ 2>/dev/null || true
  if TMPDIR="$scratch" "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
      "$work" >"$work.log" 2>&1; then
    echo "== $name (${seconds}s): ok"
  else
    echo "== $name (${seconds}s)"
    tail -n 60 "$work.log"
    echo "FAILED: $name"
    touch "$failed"
  fi
  rm -rf "$work" "$work.log" "$scratch"
}

failed=$(mktemp -u)
jobs_max=$(nproc)
for target in "$bin"/fuzz_*; do
  [ -x "$target" ] || continue
  while [ "$(jobs -rp | wc -l)" -ge "$jobs_max" ]; do
    wait -n || true
  done
  # Each run's report is printed whole, so parallel runs do not interleave their lines.
  ( out=$(run_one "$target"); printf '%s\n' "$out" ) &
done
wait
if [ -e "$failed" ]; then
  rm -f "$failed"
  status=1
fi
exit $status
