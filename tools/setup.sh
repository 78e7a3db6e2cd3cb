#!/usr/bin/env bash
# Installs the Debian packages that building and testing the game need, when
# any is missing (as root, or through sudo).
set -euo pipefail

need=""
for pkg in cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev strace; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need="$need $pkg"
done
[ -z "$need" ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
# shellcheck disable=SC2086  # one word per package
$sudo apt-get install -y -qq $need
