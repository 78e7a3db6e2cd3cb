#!/usr/bin/env bash
# Installs the Debian packages that building and testing the game and its
# host need, when any is missing (as root, or through sudo), then the page's
# npm packages (the browser terminal, and puppeteer-core for its test) into
# web/node_modules as web/package-lock.json pins them.
set -euo pipefail
cd "$(dirname "$0")/.."

need=""
for pkg in cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev strace \
           libboost-dev libssl-dev libssh-dev libsodium-dev libargon2-dev libtomlplusplus-dev openssh-client \
           openssl telnet rsh-client rsh-redone-client putty-tools chromium; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need="$need $pkg"
done
# Node.js may come from elsewhere than Debian; only a missing one is installed.
command -v node >/dev/null 2>&1 || need="$need nodejs"
command -v npm >/dev/null 2>&1 || need="$need npm"

if [ -n "$need" ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  # shellcheck disable=SC2086  # one word per package
  $sudo apt-get install -y -qq $need
fi

# npm ci again only when the lock file is newer than what it installed.
if [ ! -f web/node_modules/.package-lock.json ] || [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
  (cd web && npm ci --no-audit --no-fund --loglevel=error)
fi
