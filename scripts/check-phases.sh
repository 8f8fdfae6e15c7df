#!/usr/bin/env bash
# Runs the phases of `make check` in order, each a make target (check-phases.sh MAKE TARGET...),
# and ends with one line per phase and its wall time, so a slow phase shows itself. The first
# phase that fails ends the run; the lines then show the phases run so far.
set -uo pipefail
make=$1
shift
names=()
times=()
status=0
report() {
  echo
  echo "check phases (wall time, $(nproc) cores):"
  local i total=0
  for i in "${!names[@]}"; do
    printf '  %-14s %3d:%02d\n' "${names[$i]}" $((times[i] / 60)) $((times[i] % 60))
    total=$((total + times[i]))
  done
  printf '  %-14s %3d:%02d\n' total $((total / 60)) $((total % 60))
}
for target in "$@"; do
  start=$(date +%s)
  $make --no-print-directory "$target"
  status=$?
  names+=("$target")
  times+=($(($(date +%s) - start)))
  if [ $status -ne 0 ]; then
    names[-1]="$target (failed)"
    break
  fi
done
report
exit $status
