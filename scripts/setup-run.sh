#!/usr/bin/env bash
# A dry run of the setup program on the stand-in machine (make setup-run): lays out a program
# folder (setup, setup.ini, the package built by wixl, a prerequisite and a post-requisite
# program, the transform 1049.mst) and a fresh machine folder under build/setup-run, runs
# `setup /i /passive`, and prints its exit code, its log (as UTF-8) and the machine record
# (installer calls, processes, mails, restarts). Nothing is installed for real.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/default/bin
out=$root/build/setup-run
rm -rf "$out"
mkdir -p "$out/program" "$out/machine"
wixl -a x86 -o "$out/program/product.msi" "$root/examples/setup/product.wxs" 2>/dev/null
cp "$bin/setup" "$out/program/setup"
cp "$bin/setup_child" "$out/program/prereq"
cp "$bin/setup_child" "$out/program/postreq"
cp "$root/examples/setup/setup.ini" "$out/program/setup.ini"
printf 'language transform' >"$out/program/1049.mst"

code=0
LD_LIBRARY_PATH="$bin" KYWIN_MACHINE="$out/machine" "$out/program/setup" /i /passive || code=$?
echo "setup /i /passive: exit code $code"
echo "---- log ----"
# The machine starts without the prerequisite, so the log's first "failed" line is the scenario.
echo "(The prerequisite's file runtime.dll is not on the fresh machine: the log's \"IsValidFileVersion() failed\""
echo " line is setup finding that out, which is why it installs the prerequisite. It is part of the scenario.)"
for log in "$out/machine/Temp/"*.log; do
  iconv -f UTF-16 -t UTF-8 "$log" | tr -d '\r'
  echo
done
echo "---- machine record ----"
cat "$out/machine/record.txt"
