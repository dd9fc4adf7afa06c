#!/bin/sh
# Launch to first presented frame, and peak memory, of the demo scene in a window, each as a ratio
# to the floor program (an SDL window presented once). Runs under Xvfb when no display is set.
# The title, whose ad start-up must not delay its first frame, is measured twice: with no
# settings server set, and against the development server (tools/devserver) on loopback.
# usage: bench/launch/title_servers.sh BUILD_DIR [RUNS]  (bench/measure.sh prints the whole table)
set -eu
build=${1:-build}
runs=${2:-5}
if [ -z "${DISPLAY:-}" ]; then exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"; fi
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
measure() {  # prints "seconds kib" of the best of $runs runs
  best_t=999; best_m=0
  i=0
  while [ $i -lt "$runs" ]; do
    /usr/bin/time -o "$data/time" -f "%e %M" "$@" >/dev/null 2>&1 || true
    out=$(tail -n 1 "$data/time")
    t=${out% *}; m=${out#* }
    best_t=$(echo "$t $best_t" | awk '{print ($1<$2)?$1:$2}')
    best_m=$(echo "$m $best_m" | awk '{print ($1>$2)?$1:$2}')
    i=$((i+1))
  done
  echo "$best_t $best_m"
}
floor=$(measure "$build/bench/launch_floor")
game=$(SDL_AUDIODRIVER=dummy measure "$build/minamozaka" --scene Demo --frames 1 --data-dir "$data")
echo "floor: $floor (seconds, peak KiB)"
echo "game:  $game"
echo "$floor $game" | awk '{printf "launch ratio %.2f, peak memory ratio %.2f\n", ($3>0.001?$3:0.001)/($1>0.001?$1:0.001), $4/$2}'
# The title: seeded once first (the boot scene), then to its first frame.
SDL_AUDIODRIVER=dummy "$build/minamozaka" --headless --frames 30 --data-dir "$data" >/dev/null 2>&1 || true
printf '{"DOMAIN": ""}' > "$data/settings.json"
title_unset=$(SDL_AUDIODRIVER=dummy measure "$build/minamozaka" --scene TitleScene --frames 1 --data-dir "$data")
title_local=""
if [ -x "$build/tools/devserver/mz_devserver" ]; then
  "$build/tools/devserver/mz_devserver" --folder "$data" --port 0 > "$data/devserver.txt" 2>&1 &
  dev=$!
  sleep 0.5
  base=$(sed -n 's/^listening on \(http[^ ]*\).*/\1/p' "$data/devserver.txt")
  printf '{"DOMAIN": "%s"}' "$base" > "$data/settings.json"
  title_local=$(SDL_AUDIODRIVER=dummy measure "$build/minamozaka" --scene TitleScene --frames 1 --data-dir "$data")
  kill "$dev" 2>/dev/null || true
fi
echo "title, no settings server: $title_unset"
echo "title, local settings server: ${title_local:-(no tools/devserver build)}"
echo "$floor $title_unset $title_local" | awk '{printf "title launch ratio %.2f (no server)", ($3>0.001?$3:0.001)/($1>0.001?$1:0.001); if (NF>=6) printf ", %.2f (local server)", ($5>0.001?$5:0.001)/($1>0.001?$1:0.001); printf "\n"}'
