#!/usr/bin/env bash
# Formats the tracked C++ files with the tree's .clang-format (`format.sh`), or, with
# --check, names every file that is not formatted and fails.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.cxx' '*.h' '*.hpp' '*.cc')
[ ${#files[@]} -eq 0 ] && exit 0
if [ "${1:-}" = "--check" ]; then
  # Files go to clang-format in batches, side by side; a batch that fails is checked file by
  # file to name the culprits.
  mapfile -t bad < <(printf '%s\0' "${files[@]}" |
    xargs -0 -n 40 -P "$(nproc)" sh -c '
      clang-format --dry-run --Werror "$@" >/dev/null 2>&1 && exit 0
      for f; do clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"; done' check | sort)
  if [ ${#bad[@]} -ne 0 ]; then
    echo "Not formatted (run 'make format'):" >&2
    printf '  %s\n' "${bad[@]}" >&2
    exit 1
  fi
  echo "format: ${#files[@]} files formatted"
else
  clang-format -i "${files[@]}"
fi
