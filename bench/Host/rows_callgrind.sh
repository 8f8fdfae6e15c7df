#!/usr/bin/env bash
# Counts the instructions of a db-row and of a drawing-table export (spc export 0) under callgrind,
# for machines without a hardware instruction counter: the sessions bench_host_rows plays, one size
# at a time, each run single-core. Prints per size the instructions of the counted action alone
# (callgrind's "Collected" from its entry: every db-row line, or the export) and a row's share, and
# the ratio of each size's share to the first size's against the bound (1.2: a row costs the same
# at any size); a ratio over it fails the run. Uses the build of the tree it lies in; keeps the
# callgrind files and kyhost's output in OUT_DIR when given.
#   bench/Host/rows_callgrind.sh [-b BUILD_DIR] [-o OUT_DIR] N...   (e.g. 1000 5000 20000)
source "$(dirname "$0")/callgrind_options.sh" "kyhost and Tabulon" "$@"
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 5000 20000)
set -- "${sizes[@]}"
over=0
# count ACTION N TOGGLE SESSION: the instructions callgrind collected in TOGGLE's calls.
count() {
  local log="$out/callgrind-$1-$2.log"
  valgrind --tool=callgrind --toggle-collect="$3" --callgrind-out-file="$out/callgrind.out.$1.$2" \
    "$build/bin/kyhost" --out "$scratch/run-$1-$2" "$4" >"$out/kyhost-$1-$2.txt" 2>"$log" || {
    trap - EXIT # kept to be read
    echo "$1 $2: kyhost under callgrind failed (see $log and $out/kyhost-$1-$2.txt)" >&2
    exit 1
  }
  sed -n 's/.*Collected : *\([0-9]*\).*/\1/p' "$log"
}
first_row=""
first_export=""
for n in "$@"; do
  rows="$scratch/rows-$n.kys"
  {
    echo "db-table A1 3"
    awk -v n="$n" 'BEGIN { for (i = 0; i < n; ++i) printf "db-row A1 %d %d.5 \"part %d\"\n", i, i, i }'
    echo "db-print A1"
  } >"$rows"
  records="$scratch/export-$n.kys"
  {
    printf 'host kind 1\nhost type 4096\nhost flags 0\ndoc-new Export drawing\nload Tabulon\n'
    printf 'table-template 63 "$HEADER_Position|$HEADER_Name|$HEADER_Count;$REPEAT"\n'
    printf 'spc entity new\nspc entity #1\n'
    awk -v n="$n" 'BEGIN { for (i = 1; i <= n; ++i)
      printf "spc record %d\nspc set %d Partition 3\nspc set %d Position %d\nspc set %d Name \"Part %d\"\nspc set %d Count 1\n",
        i, i, i, i, i, i, i }'
    printf 'spc table-settings 63 63\nanswer pick p=10,300,0\nspc export 0\nspc release\ndoc-close\nunload Tabulon\n'
  } >"$records"
  dbrow=$(count db-row "$n" 'kyhost::Session::DbRow*' "$rows")
  grep -q "3 columns, $n rows" "$out/kyhost-db-row-$n.txt" || {
    trap - EXIT
    echo "db-row $n: not every row was made (see $out/kyhost-db-row-$n.txt)" >&2
    exit 1
  }
  export=$(count export "$n" 'CSpecification::Export*' "$records")
  grep -q "spc: export 0 result 1" "$out/kyhost-export-$n.txt" || {
    trap - EXIT
    echo "export $n: the export failed (see $out/kyhost-export-$n.txt)" >&2
    exit 1
  }
  [ -n "$first_row" ] || {
    first_row=$((dbrow / n))
    first_export=$((export / n))
    first_n=$n
  }
  awk -v n="$n" -v d="$dbrow" -v e="$export" -v fd="$first_row" -v fe="$first_export" -v fn="$first_n" 'BEGIN {
    printf "%6d rows: db-row %12.0f (%.0f a row), export %14.0f (%.0f a record)", n, d, d / n, e, e / n
    if (n != fn) printf "; a row %.3f and a record %.3f times %d'"'"'s (bound 1.2: %s)", (d / n) / fd, (e / n) / fe, fn,
      (d / n) / fd <= 1.2 && (e / n) / fe <= 1.2 ? "within" : "OVER"
    printf "\n"
    exit n != fn && ((d / n) / fd > 1.2 || (e / n) / fe > 1.2) }' || over=1
done
# A ratio over its bound fails the run.
exit "$over"
