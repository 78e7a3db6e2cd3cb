#!/usr/bin/env bash
# Checks which folder's files include which: store <- door <- DH2SUB <- the
# programs (DH500T, which includes the editor, DHEDIT, DHCHECK, DHHOST),
# DHINT on store alone, and testing/, tests/ and bench/ above them all. A
# test beside the code (*_test.cpp, *_fixture.h, *_fixture.cpp) may include
# testing/ as well. Every include of the project names its folder.
# Within the game, an activity module (every folder of DH500T/, and DHEDIT/)
# includes the entry-point header and its own files, never another activity
# module's, and the entry-point header includes nothing of the game.
# Usage: check_modules.sh [TOP]. Prints each include that breaks a rule and
# exits 1; exits 0 when there is none.
set -u
top=${1:-$(dirname "$0")/..}
cd "$top" || exit 2

programs="DH500T DHEDIT DHCHECK DHHOST DHINT"
# The folders a folder's files may include besides its own.
declare -A may_include=(
  [store]=""
  [door]="store"
  [DH2SUB]="door store"
  [DHEDIT]="DH2SUB door store"
  [DH500T]="DHEDIT DH2SUB door store"
  [DHCHECK]="DH2SUB door store"
  [DHHOST]="DH2SUB door store"
  [DHINT]="store"
  [testing]="$programs DH2SUB door store"
  [tests]="testing $programs DH2SUB door store"
  [bench]="tests testing $programs DH2SUB door store"
)

status=0
for folder in "${!may_include[@]}"; do
  [ -d "$folder" ] || continue
  while IFS= read -r hit; do
    # hit is FILE:LINE:#include "TARGET"
    file=${hit%%:*}
    target=${hit#*\"}
    target=${target%%\"*}
    to=${target%%/*}
    allowed=" $folder ${may_include[$folder]} "
    case $file in *_test.cpp | *_fixture.h | *_fixture.cpp) allowed+="testing " ;; esac
    if [ "$to" = "$target" ]; then
      echo "${hit%%#*} \"$target\" does not name its folder"
      status=1
    elif [[ $allowed != *" $to "* ]]; then
      echo "${hit%%#*} $folder/ may not include $target"
      status=1
    fi
  done < <(grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$folder")
done

modules=()
for dir in DH500T/*/; do [ -d "$dir" ] && modules+=("$(basename "$dir")"); done
for module in "${modules[@]}" DHEDIT; do
  if [ "$module" = DHEDIT ]; then dir=DHEDIT; else dir=DH500T/$module; fi
  [ -d "$dir" ] || continue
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
if [ -f DH2SUB/entry_point.h ] && hits=$(grep -n '#include "' DH2SUB/entry_point.h); then
  echo "DH2SUB/entry_point.h must stay a leaf:"
  echo "$hits"
  status=1
fi
exit $status
