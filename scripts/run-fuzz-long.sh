#!/usr/bin/env bash
# Runs every libFuzzer target for a long time, one per core: run-fuzz-long.sh BIN_DIR SECONDS OUT_DIR
# Each target starts from its seeds and keeps what it finds in OUT_DIR/corpus/<target> (the seeds
# in fuzz/corpus stay as they are); crashes, leaks, timeouts and inputs that ran out of memory land
# in OUT_DIR/artifacts/<target>/ and its log in OUT_DIR/logs/<target>.log. A target that stops
# before its time is up is reported as failed, with the end of its log.
set -euo pipefail
bin=$1
seconds=${2:-3600}
out=${3:-fuzz-long}
root=$(cd "$(dirname "$0")/.." && pwd)
shopt -s nullglob
# bin/fuzz_<name> is a link to the program that holds the target (several targets share one),
# which runs the target it was started as.
# Targets that link a plug-in's objects and load the plug-in hold its exported classes twice,
# alike; only clashes between definitions that differ are faults.
export ASAN_OPTIONS="detect_odr_violation=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"

mkdir -p "$out/corpus" "$out/artifacts" "$out/logs"
out=$(cd "$out" && pwd)
failed="$out/failed"
rm -f "$failed"

run_one() {
  local target=$1 name corpus artifacts log scratch
  name=$(basename "$target")
  corpus="$out/corpus/$name"
  artifacts="$out/artifacts/$name"
  log="$out/logs/$name.log"
  mkdir -p "$corpus" "$artifacts"
  # The target's own temporary folder, removed with the run: libFuzzer ends a run without the
  # target's clean-up at exit, and the folders a target makes for its process would stay.
  scratch=$(mktemp -d)
  # libFuzzer writes new inputs into the first folder only, so the seeds are read, not changed.
  if TMPDIR="$scratch" "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$artifacts/" "$corpus" "$root/fuzz/corpus/$name" >"$log" 2>&1; then
    echo "== $name (${seconds}s): ok"
  else
    echo "== $name (${seconds}s)"
    tail -n 60 "$log"
    echo "FAILED: $name (artifacts in $artifacts)"
    echo "$name" >>"$failed"
  fi
  rm -rf "$scratch"
}

jobs_max=$(nproc)
for target in "$bin"/fuzz_*; do
  [ -x "$target" ] || continue
  while [ "$(jobs -rp | wc -l)" -ge "$jobs_max" ]; do
    wait -n || true
  done
  # Each run's report is printed whole, so parallel runs do not interleave their lines.
  ( report=$(run_one "$target"); printf '%s\n' "$report" ) &
done
wait
if [ -e "$failed" ]; then
  echo "Failed: $(tr '\n' ' ' <"$failed")"
  exit 1
fi
echo "Every target ran ${seconds}s without a finding; logs in $out/logs."
