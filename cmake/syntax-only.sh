#!/bin/sh
# The compiler launcher of the header checks' second pass (cmake/HeaderObjects.cmake): runs the
# compile it is given with -fsyntax-only, which writes no object (gcc still writes the
# dependency file), then leaves an empty object at the -o path, so that the build sees the header
# checked and checks it again only when it or what it includes changes.
out=
previous=
for argument in "$@"; do
  [ "$previous" = "-o" ] && out=$argument
  previous=$argument
done
"$@" -fsyntax-only || exit
[ -n "$out" ] && : >"$out"
