#!/usr/bin/env bash
# Builds the Windows Installer packages of the setup tests into folder $1 (wixl, msibuild):
# full.msi and plain.msi from their sources, and broken copies of plain.msi.
set -euo pipefail
src="$(cd "$(dirname "$0")" && pwd)"
out="$1"
mkdir -p "$out"
cd "$out"
wixl -a x64 -o full.msi "$src/full.wxs" 2>/dev/null
wixl -a x86 -o plain.msi "$src/plain.wxs" 2>/dev/null
cp plain.msi nocode.msi
msibuild nocode.msi -q "DELETE FROM \`Property\` WHERE \`Property\`='ProductCode'"
cp plain.msi longname.msi
msibuild longname.msi -q "UPDATE \`Property\` SET \`Value\`='$(printf 'N%.0s' $(seq 300))' WHERE \`Property\`='ProductName'"
cp plain.msi longtemplate.msi
msibuild longtemplate.msi -s "Kyr Plain" "Ky" "$(printf 'Intel;%0124d' 0)" "{A4E3B2C1-5D6F-4708-9A1B-2C3D4E5F6071}"
printf 'not a package' > broken.msi
