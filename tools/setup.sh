#!/bin/sh
# Installs everything the game needs on Debian 12 and builds it in Release into build/.
# Idempotent: when every package is present it installs nothing and prints nothing.
# Works as root or through sudo.
set -eu
cd "$(dirname "$0")/.."

PACKAGES="build-essential cmake ninja-build pkg-config git \
libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev libpng-dev \
libsqlitecpp-dev libsqlite3-dev sqlite3 nlohmann-json3-dev libspdlog-dev libfmt-dev \
libtweeny-dev libcurl4-openssl-dev libcpp-httplib-dev \
libgtest-dev libgmock-dev libbenchmark-dev \
fonts-motoya-l-maruberi xvfb xauth time"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
# Node.js and npm carry the art source; take Debian's only when none is installed already.
if ! command -v npm >/dev/null 2>&1; then missing="$missing nodejs npm"; fi

if [ -n "$missing" ]; then
  if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
  echo "Installing:$missing"
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  # shellcheck disable=SC2086
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi

# The emoji art source (MIT), used by tools/art to regenerate content/art/icons.
if [ -f tools/art/package.json ] && [ ! -d tools/art/node_modules/@iconify-json/fluent-emoji-flat ]; then
  (cd tools/art && npm ci --silent --no-audit --no-fund >/dev/null 2>&1 || npm install --silent --no-audit --no-fund >/dev/null)
fi

if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build build -j"$(nproc)"
