#!/bin/sh
# tools/setup.sh's art step (npm ci) against a registry that cannot be reached must end quickly,
# say what failed and what to try, and exit non-zero. The step runs alone in a scratch copy of
# the set-up: nothing is installed, nothing is built, the real tree is not touched.
# usage: setup_art_step_fails_clearly.sh SOURCE_DIR
set -u
src=$1
if ! command -v npm >/dev/null 2>&1; then
  echo "npm is not installed: nothing to test"
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/tools/art"
cp "$src/tools/setup.sh" "$scratch/tools/"
cp "$src/tools/art/package.json" "$src/tools/art/package-lock.json" "$scratch/tools/art/"

# Registry and proxies on the loopback's discard port, where a connection is refused at once; an
# empty cache, so that npm cannot take the package from an earlier download.
out=$(cd "$scratch" &&
  npm_config_registry=http://127.0.0.1:9/ npm_config_proxy=http://127.0.0.1:9/ \
  npm_config_https_proxy=http://127.0.0.1:9/ npm_config_cache="$scratch/npm-cache" \
  npm_config_fetch_retries=0 npm_config_fetch_timeout=10000 npm_config_update_notifier=false \
  sh tools/setup.sh art 2>&1)
rc=$?
echo "$out"
fail() {
  echo "FAIL: $*"
  exit 1
}
[ "$rc" -ne 0 ] || fail "tools/setup.sh art exited 0 although npm could not reach its registry"
for want in "npm ci in tools/art" "failed" "Its last lines:" "proxy" "run tools/setup.sh again"; do
  printf '%s' "$out" | grep -qF "$want" || fail "the message does not say \"$want\""
done
[ ! -d "$scratch/tools/art/node_modules/@iconify-json/fluent-emoji-flat" ] || fail "the package was installed anyway"
echo "ok: exit $rc with a message"
