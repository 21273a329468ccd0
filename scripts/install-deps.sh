#!/usr/bin/env bash
# Installs everything the build, the tests and the demo need on Debian 12.
# Safe to run again: packages already present are left alone.
set -euo pipefail

PKGS=(
  build-essential cmake ninja-build pkg-config git
  clang libclang-rt-14-dev
  libwxgtk3.2-dev libwxgtk-webview3.2-dev
  libcurl4-openssl-dev libssl-dev
  libsqlite3-dev libjsoncpp-dev zlib1g-dev libminizip-dev
  libxss-dev libx11-dev libgtk-3-dev libwebkit2gtk-4.0-dev
  libcpp-httplib-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth openbox fonts-nanum
  locales dbus-daemon libglib2.0-bin
  libcanberra-dev

)
# Node.js may come from elsewhere than Debian (with its own npm); only add Debian's when none is there.
command -v npm >/dev/null 2>&1 || PKGS+=(nodejs npm)

missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The demo runs the programs in the Korean locale, as their users have them.
if ! locale -a 2>/dev/null | grep -qix 'ko_KR.utf8'; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO localedef -i ko_KR -f UTF-8 ko_KR.UTF-8 || echo "install-deps: could not make the ko_KR.UTF-8 locale" >&2
fi

# Page scripts, pinned by package-lock.json.
top="$(cd "$(dirname "$0")/.." && pwd)"
if [ -f "$top/package.json" ]; then
  if [ ! -d "$top/node_modules" ] || [ "$top/package-lock.json" -nt "$top/node_modules" ]; then
    (cd "$top" && npm ci --no-audit --no-fund --loglevel=error)
    touch "$top/node_modules"
  fi
fi
