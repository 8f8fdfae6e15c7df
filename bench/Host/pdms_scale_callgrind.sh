#!/usr/bin/env bash
# Counts the instructions of the PDMS import ("ImportPDMStubes") under callgrind, for machines
# without a hardware instruction counter: the files and the session bench_pdms_scale plays, one
# size at a time, each run single-core. Prints per size the import's instructions (callgrind's
# "Collected" from the command's entry), their ratio to the size before against the bound (1.05
# times the linear growth: 2.1 a doubling), and libxml2's parse of the same file (xmlReadFile in
# xmllint --noout, what BM_LibXmlParse times); a step over its bound fails the run. Uses the
# build of the tree it lies in; keeps the callgrind files and kyhost's output in OUT_DIR when given.
# Each branch is one straight tube, or with PDMS_BRANCH=l60 an L of 60 degrees whose numbers are
# rounded to 0.01 mm (its bend reconciled within that precision). Counted so (callgrind, the
# default build, one core; millions of instructions): 2 000: 3 984; 4 000: 7 893 (x1.981);
# 8 000: 15 733 (x1.993), about 1.97 a branch.
#   bench/Host/pdms_scale_callgrind.sh [-b BUILD_DIR] [-o OUT_DIR] N...   (e.g. 1000 2000 4000)
source "$(dirname "$0")/callgrind_options.sh" "kyhost and Ductora" "$@"
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 2000 4000)
set -- "${sizes[@]}"
data="$root/tests/data/Ductora"
previous=""
previous_n=""
over=0
for n in "$@"; do
  xml="$scratch/branches-$n.xml"
  {
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<Pipe>\n'
    if [ "${PDMS_BRANCH:-tube}" = l60 ]; then
      # Each branch the L of 60 degrees with R 150 written to 0.01 mm, its bend reconciled
      # within that precision: one tube of one bend a branch.
      awk -v n="$n" 'BEGIN { for (b = 0; b < n; ++b) { z = 100 * b;
        printf "<Branch name=\"P-%d\"><element type=\"TUBI\"><start X=\"0\" Y=\"0\" Z=\"%d\"/><end X=\"1913.40\" Y=\"0.00\" Z=\"%d\"/><dia d=\"57\"/><thk s=\"3\"/></element>", b + 1, z, z
        printf "<element type=\"BEND\"><start X=\"1913.40\" Y=\"0.00\" Z=\"%d\"/><end X=\"2043.30\" Y=\"75.00\" Z=\"%d\"/><Pos X=\"2000\" Y=\"0\" Z=\"%d\"/><dia d=\"57\"/><thk s=\"3\"/><radi R=\"150\"/></element>", z, z, z
        printf "<element type=\"TUBI\"><start X=\"2043.30\" Y=\"75.00\" Z=\"%d\"/><end X=\"2500.00\" Y=\"866.03\" Z=\"%d\"/><dia d=\"57\"/><thk s=\"3\"/></element></Branch>\n", z, z } }'
    else
      awk -v n="$n" 'BEGIN { for (b = 0; b < n; ++b) { y = 100 * b;
        printf "<Branch name=\"P-%d\"><element type=\"TUBI\"><start X=\"0\" Y=\"%d\" Z=\"0\"/><end X=\"1000\" Y=\"%d\" Z=\"0\"/><dia d=\"57\"/><thk s=\"3\"/></element></Branch>\n", b + 1, y, y } }'
    fi
    printf '</Pipe>\n'
  } >"$xml"
  session="$scratch/import-$n.kys"
  cat >"$session" <<SESSION
host time 2024-03-05T10:20:30.400
load Ductora
doc-new Model
play $data/fittings.kys
play $data/pdms/catalogue.kys
assembly on
answer file $xml
run ImportPDMStubes
SESSION
  log="$out/callgrind-$n.log"
  valgrind --tool=callgrind --toggle-collect='ImportPdmsTubes*' --callgrind-out-file="$out/callgrind.out.$n" \
    "$build/bin/kyhost" "$session" >"$out/kyhost-$n.txt" 2>"$log" || {
    trap - EXIT # kept to be read
    echo "$n: kyhost under callgrind failed (see $log and $out/kyhost-$n.txt)" >&2
    exit 1
  }
  grep -q ": $n branches read, $n routes made, $n tubes built, 0 items skipped." "$out/kyhost-$n.txt" || {
    trap - EXIT
    echo "$n: not every branch was built (see $out/kyhost-$n.txt)" >&2
    exit 1
  }
  count=$(sed -n 's/.*Collected : *\([0-9]*\).*/\1/p' "$log")
  valgrind --tool=callgrind --toggle-collect=xmlReadFile --callgrind-out-file="$out/callgrind.xmllint.$n" \
    xmllint --noout "$xml" 2>"$out/callgrind-xmllint-$n.log"
  parse=$(sed -n 's/.*Collected : *\([0-9]*\).*/\1/p' "$out/callgrind-xmllint-$n.log")
  awk -v n="$n" -v c="$count" -v x="$parse" -v p="$previous" -v pn="$previous_n" 'BEGIN {
    printf "%6d branches: %14.0f instructions (%.0f a branch); libxml2 parse %.0f, import %.0f x the parse", n, c, c / n, x, c / x
    if (p != "") printf "; %.3f x the %d before (linear %.3f, bound %.3f: %s)", c / p, pn, n / pn, 1.05 * n / pn,
      c / p <= 1.05 * n / pn ? "within" : "OVER"
    printf "\n"
    exit p != "" && c / p > 1.05 * n / pn }' || over=1
  previous=$count
  previous_n=$n
done
# A step over its bound fails the run.
exit "$over"
