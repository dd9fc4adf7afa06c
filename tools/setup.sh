#!/bin/sh
# Installs everything the game needs on Debian 12 and builds it in Release into build/.
#
#   sh tools/setup.sh [STEP...]     STEP: packages, art, build (default: all three, in that order)
#
# packages: the Debian packages (apt-get); needs root: run it as root or through sudo. A user who
#           is neither root nor has sudo is told so before anything is tried.
# art:      the emoji art source (npm ci in tools/art), used by tools/art to regenerate the icons.
# build:    configures build/ once (Ninja, Release) and builds it.
#
# Idempotent: when every package and the art source are present it installs nothing, and a re-run
# prints only the build's own two up-to-date lines ("Re-checking globbed directories...",
# "ninja: no work to do."). A step that fails says what failed and what to try, and the script
# exits non-zero.
set -eu
cd "$(dirname "$0")/.."

PACKAGES="build-essential cmake ninja-build pkg-config git \
libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev libpng-dev libvorbis-dev \
libsqlitecpp-dev libsqlite3-dev sqlite3 nlohmann-json3-dev libspdlog-dev libfmt-dev \
libtweeny-dev libcurl4-openssl-dev libcpp-httplib-dev liblitehtml-dev \
libgtest-dev libgmock-dev libbenchmark-dev \
fonts-motoya-l-maruberi xvfb xauth time"

fail() {
  echo "tools/setup.sh: $*" >&2
  exit 1
}

# Runs a command with its output kept aside; on failure prints its last lines and the advice.
# usage: quietly "WHAT FAILED" "WHAT TO TRY" command...
quietly() {
  what=$1 try=$2
  shift 2
  log=$(mktemp)
  rc=0
  "$@" >"$log" 2>&1 || rc=$?
  if [ "$rc" -eq 0 ]; then
    rm -f "$log"
    return 0
  fi
  {
    echo "tools/setup.sh: $what failed (exit $rc). Its last lines:"
    # The last lines say why; npm's stack frames do not.
    grep -v '^npm error  *at ' "$log" | tail -n 15 | sed 's/^/    /'
    echo "$try"
  } >&2
  rm -f "$log"
  exit 1
}

step_packages() {
  missing=""
  for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing="$missing $p"
    fi
  done
  # Node.js and npm carry the art source; take Debian's only when none is installed already.
  if ! command -v npm >/dev/null 2>&1; then missing="$missing nodejs npm"; fi
  [ -n "$missing" ] || return 0

  if [ "$(id -u)" -eq 0 ]; then
    SUDO=""
  elif command -v sudo >/dev/null 2>&1; then
    SUDO="sudo"
  else
    fail "these packages are missing:$missing
Installing them needs root, and this system has no sudo: run as root or install sudo
(as root: apt-get install sudo, then add yourself to the group sudo), then run tools/setup.sh again."
  fi
  echo "Installing:$missing"
  quietly "apt-get update" \
    "Check the network connection and the sources in /etc/apt/sources.list, then run tools/setup.sh again." \
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  # shellcheck disable=SC2086
  quietly "apt-get install of$missing" \
    "Check the network connection and that these are Debian 12 packages (apt-cache policy NAME), then run tools/setup.sh again." \
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
}

step_art() {
  [ -f tools/art/package.json ] || return 0
  [ -d tools/art/node_modules/@iconify-json/fluent-emoji-flat ] && return 0
  command -v npm >/dev/null 2>&1 || fail "npm is not installed (run: sh tools/setup.sh packages)"
  registry=$(npm config get registry 2>/dev/null || echo "?")
  # One attempt only: a fallback that tries again would double the wait and say nothing more.
  quietly "npm ci in tools/art (the emoji art source @iconify-json/fluent-emoji-flat, from $registry)" \
    "Check the network connection; behind a proxy set it (npm config set proxy http://HOST:PORT, and https-proxy);
for a certificate problem set npm config set cafile FILE; for another registry npm config set registry URL.
Then run tools/setup.sh again (or only this step: sh tools/setup.sh art)." \
    sh -c 'cd tools/art && npm ci --no-audit --no-fund'
}

step_build() {
  # Configured once; a configuration that failed half-way (no build.ninja yet) is tried again.
  if [ ! -f build/build.ninja ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null ||
      fail "cmake could not configure build/ (see the messages above)"
  fi
  cmake --build build -j"$(nproc)" || fail "the build failed (see the messages above)"
}

steps=${*:-packages art build}
for s in $steps; do
  case $s in
    packages | art | build) "step_$s" ;;
    *) fail "unknown step $s (steps: packages, art, build)" ;;
  esac
done
