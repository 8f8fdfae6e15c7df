#!/usr/bin/env bash
# Plays the examples as `make run` does: each session in examples/ through kyhost, then the setup
# dry run, and ends with one line per example: what it shows (the first line of its header) and
# whether it ended well. run-examples.sh BIN_DIR
set -uo pipefail
bin=$(cd "${1:-build/default/bin}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
examples=(gear-design test-gear bevel-pair refused-gear-runs gear-dialogs specification pipe-2d pipe-3d pipe-3d-two-planes route-wizard pdms-import pdms-plant pdms-plant-rounded)

summary=()
failed=0
# The examples name their inputs from the source root; kyhost makes build/examples for the files
# the specification example writes there.
cd "$root"
for name in "${examples[@]}"; do
  file=examples/$name.kys
  title=$(sed -n '1s/^# *//p' "$file")
  echo "==== $file: $title"
  if "$bin/kyhost" "$file"; then
    summary+=("ok      $file: $title")
  else
    summary+=("FAILED  $file: $title")
    failed=1
  fi
  echo
done

# Two runs that share one run folder: the second opens the document and the database the first kept.
out=$(mktemp -d)
for name in pdms-catalogue-save pdms-import-reopened; do
  file=examples/$name.kys
  title=$(sed -n '1s/^# *//p' "$file")
  echo "==== $file: $title"
  if "$bin/kyhost" --out "$out" "$file"; then
    summary+=("ok      $file: $title")
  else
    summary+=("FAILED  $file: $title")
    failed=1
  fi
  echo
done
rm -rf "$out"

echo "==== the installer's dry run (scripts/setup-run.sh)"
if "$root/scripts/setup-run.sh"; then
  summary+=("ok      installer dry run: setup /i /passive on a stand-in machine, prerequisite, package, restart asked")
else
  summary+=("FAILED  installer dry run")
  failed=1
fi

echo
echo "==== summary"
printf '%s\n' "${summary[@]}"
exit $failed
