#!/usr/bin/env bash
# Installs the Debian packages the build needs, by name; does nothing when all are present.
set -euo pipefail
packages=(make cmake ninja-build g++ clang libclang-rt-14-dev lld googletest libgtest-dev libgmock-dev
          libbenchmark-dev libicu-dev libxml2-dev libxml2-utils libzip-dev clang-format libssl-dev
          libmsi-dev libglib2.0-dev msitools wixl libxlsxwriter-dev python3-openpyxl python3-dbfread)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
