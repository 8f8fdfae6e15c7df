# Sourced by the callgrind scripts of this folder with their arguments and what they need built
# (a sentence, "kyhost and Ductora"): reads [-b BUILD_DIR] [-o OUT_DIR] into build and out (the
# build of the tree it lies in, and a scratch folder unless given), leaves the sizes in sizes,
# makes scratch (removed at the end), and stops when kyhost is not built.
set -euo pipefail
needs=$1
shift
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build="$root/build/default"
out=""
OPTIND=1
while getopts "b:o:" opt; do
  case $opt in
  b) build=$OPTARG ;;
  o) out=$OPTARG ;;
  *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
sizes=("$@")
[ -x "$build/bin/kyhost" ] || {
  echo "no kyhost in $build/bin: build $needs first" >&2
  exit 1
}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
[ -n "$out" ] || out=$scratch
mkdir -p "$out"
