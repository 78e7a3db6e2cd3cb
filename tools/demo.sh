#!/bin/sh
# Makes the demo universe in ./game (beside this folder) on first use, puts
# the instructions and the title screen beside it, and starts the game there
# at this terminal once the game program is built. With --host it hosts the
# universe instead (DHHOST on loopback: telnet, SSH and the browser page)
# until Ctrl-C; DHHOST's options after --host go to it (other ports, or
# nodes: tools/demo.sh --host --telnet 127.0.0.1:2424 --nodes 8).
set -eu

host=no
case "${1:-}" in
  --host) host=yes; shift ;;
  "") ;;
  *) echo "usage: tools/demo.sh [--host [DHHOST's options]]" >&2; exit 2 ;;
esac

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
game="$root/game"

# The path of program $1 as CMake builds it: build/$1, or build/$2/$1.
program() {
  for candidate in "$build/$1" "$build/$2/$1"; do
    if [ -f "$candidate" ] && [ -x "$candidate" ]; then
      echo "$candidate"
      return 0
    fi
  done
  return 1
}

mkdir -p "$game"
if [ ! -f "$game/DHDATA.DAT" ]; then
  if ! dhint=$(program DHINT500 DHINT); then
    echo "DHINT500 is not built in $build; build first (see README.md)." >&2
    exit 1
  fi
  # A fresh editor password for every demo universe, shown once here.
  password=$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')
  # Answers: continue, password, 30 turns, 70 players, scoreboard file,
  # 15 minutes idle, no aliases, 60 minutes a call.
  printf 'Y\n%s\n\n70\nDHTOP10.TXT\n15\nN\n60\n' "$password" | (cd "$game" && "$dhint" >/dev/null)
  echo "Created the demo universe in $game."
  echo "The sysop editor password is: $password"
fi

# The instructions, the editor's instructions and the title screen the game shows; refreshed every time
# so that an edited copy in files/ is what the demo shows.
for shown in DHHELP.DOC DHEDITOR.DOC DHANSI.DAT; do
  if [ ! -f "$root/files/$shown" ]; then
    echo "$root/files/$shown is missing." >&2
    exit 1
  fi
  cp "$root/files/$shown" "$game/$shown"
done

if [ "$host" = yes ]; then
  if ! dhhost=$(program DHHOST DHHOST); then
    echo "DHHOST is not built in $build; build first (see README.md)." >&2
    exit 1
  fi
  # SIGHUP makes DHHOST read its boards file again; here, where it comes
  # when the terminal closes, the host stops as at Ctrl-C.
  "$dhhost" --dir "$game" "$@" &
  pid=$!
  trap 'kill -TERM "$pid" 2>/dev/null' HUP INT TERM
  status=0
  while kill -0 "$pid" 2>/dev/null; do
    status=0
    wait "$pid" || status=$?
  done
  exit "$status"
fi
if dh500t=$(program DH500T DH500T); then
  cd "$game"
  exec "$dh500t" --local
fi
echo "The universe in $game is ready; the game program DH500T is not built yet."
