#!/usr/bin/env bash
# Checks the shape that keeps a call's stack flat: an activity module of the
# game (every folder of DH500T/, and DHEDIT/) includes the entry-point header
# and its own files, never another activity module's, and the entry-point
# header includes nothing of the game. Prints each include that breaks this
# and exits 1; exits 0 when there is none.
set -u
top=${1:-$(dirname "$0")/..}
cd "$top" || exit 2
modules=()
for dir in DH500T/*/; do modules+=("$(basename "$dir")"); done
status=0
for module in "${modules[@]}" DHEDIT; do
  if [ "$module" = DHEDIT ]; then dir=DHEDIT; else dir=DH500T/$module; fi
  for other in "${modules[@]}" DHEDIT; do
    [ "$other" = "$module" ] && continue
    if [ "$other" = DHEDIT ]; then pattern='#include "DHEDIT/'; else pattern="#include \"DH500T/$other/"; fi
    if hits=$(grep -rn --include='*.h' --include='*.cpp' -F "$pattern" "$dir"); then
      echo "$dir includes another activity module:"
      echo "$hits"
      status=1
    fi
  done
done
if hits=$(grep -n '#include "DH' DH2SUB/entry_point.h); then
  echo "DH2SUB/entry_point.h must stay a leaf:"
  echo "$hits"
  status=1
fi
exit $status
