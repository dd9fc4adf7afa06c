#!/bin/sh
# Every whole-program figure of the game's performance, each the median of several runs and, where
# a floor exists, as a ratio to it (bench/launch/floor.cpp: a plain SDL program drawing the same
# picture). Times depend on the machine and on what else runs on it; ratios much less so.
#
# usage: bench/measure.sh [BUILD_DIR] [RUNS] [WALK_RUNS]
#   RUNS       runs per short figure (default 5)
#   WALK_RUNS  runs of stage 1 played in a window at real time (about a minute each; default 3)
# Needs Xvfb (tools/setup.sh installs it); the window runs use SDL's dummy audio driver, which
# runs the real mixer without a sound card.
set -eu
build=$(cd "${1:-build}" && pwd)
runs=${2:-5}
walk_runs=${3:-3}
root=$(cd "$(dirname "$0")/.." && pwd)
game="$build/minamozaka"
floor="$build/bench/launch_floor"
content="$root/content"
font="$build/fonts/MTLmr3m.ttf"
[ -f "$font" ] || font=/usr/share/fonts/truetype/motoya-l-maruberi/MTLmr3m.ttf
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# One X server for every window run, so that its start-up is in no figure.
if [ -z "${DISPLAY:-}" ]; then
  n=77
  while [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$n"
  sleep 1
fi
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

median() { sort -n | awk '{v[NR]=$1} END{if(NR==0){print "nan"} else if(NR%2){print v[(NR+1)/2]} else {print (v[NR/2]+v[NR/2+1])/2}}'; }
now_ns() { date +%s%N; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{ if (b+0 <= 0) print "nan"; else printf "%.2f", a/b }'; }
spread() { sort -n | awk '{v[NR]=$1} END{ if (NR) printf "%.1f..%.1f", v[1], v[NR] }'; }

# ---- floor: launch to its one presented frame (title picture + a Japanese line), peak memory
: >"$work/floor_t"; : >"$work/floor_m"
i=0
while [ $i -lt "$runs" ]; do
  MZ_BENCH_T0=$(now_ns) /usr/bin/time -o "$work/time" -f "%M" "$floor" --content "$content" --font "$font" \
    2>/dev/null | tail -n 1 >>"$work/floor_t"
  tail -n 1 "$work/time" >>"$work/floor_m"
  i=$((i + 1))
done
floor_ms=$(median <"$work/floor_t")
floor_kib=$(median <"$work/floor_m")

# ---- the game from launch to its first title frame (process start measured from outside)
# and until the title answers input (the end of the last pass longer than a frame, within a
# second of the first title frame)
launch() {  # $1 = data folder (kept: second start; fresh: first start); prints "first responsive"
  MZ_BENCH_T0=$(now_ns) MZ_BENCH_TRACE="$work/trace" MZ_BENCH_EXIT=TitleScene:1.2s \
    "$game" --data-dir "$1" >/dev/null 2>&1 || true
  awk '$1=="TitleScene" { if (!f) { f=$2 } if ($2 - f <= 1000 && $3 > 16.7) r=$2 }
       END { if (!r || r < f) r=f; print f, r }' "$work/trace"
}
: >"$work/first"; : >"$work/second"; : >"$work/resp"
seeded="$work/seeded"
launch "$seeded" >/dev/null  # seeds the tables once
i=0
while [ $i -lt "$runs" ]; do
  set -- $(launch "$seeded"); echo "$1" >>"$work/second"; echo "$2" >>"$work/resp"
  rm -rf "$work/fresh"
  set -- $(launch "$work/fresh"); echo "$1" >>"$work/first"
  i=$((i + 1))
done
second_ms=$(median <"$work/second")
first_ms=$(median <"$work/first")
resp_ms=$(median <"$work/resp")

# ---- idle CPU: the process's CPU time over 5 s of a screen that is waiting for the player
cpu_of_window() {  # $1 = trace, $2 = scene; the last 5 s of that scene's passes
  awk -v s="$2" '$1==s { t[++n]=$2; c[n]=$6 } END {
    if (n < 2) { print "nan"; exit }
    e=n; b=n; while (b > 1 && t[e] - t[b] < 5000) b--;
    printf "%.2f\n", 100 * (c[e] - c[b]) / (t[e] - t[b]) }' "$1"
}
cat >"$work/conversation.walk" <<'EOF'
until hidden /Canvas/StartBlocker 15
until visible /Canvas/SerifWindow/SerifArea 10
wait 8
EOF
cat >"$work/still.walk" <<'EOF'
until hidden /Canvas/StartBlocker 15
until visible /Canvas/SerifWindow/SerifArea 10
wait 1.5
advance all
wait 8
EOF
: >"$work/idle_title"; : >"$work/idle_conv"; : >"$work/idle_still"
i=0
while [ $i -lt "$runs" ]; do
  MZ_BENCH_TRACE="$work/trace" MZ_BENCH_EXIT=TitleScene:8s "$game" --data-dir "$seeded" >/dev/null 2>&1 || true
  cpu_of_window "$work/trace" TitleScene >>"$work/idle_title"
  MZ_BENCH_TRACE="$work/trace" "$game" --data-dir "$seeded" --scene Game --stage 1 --play "$work/conversation.walk" >/dev/null 2>&1 || true
  cpu_of_window "$work/trace" Game >>"$work/idle_conv"
  MZ_BENCH_TRACE="$work/trace" "$game" --data-dir "$seeded" --scene Game --stage 1 --play "$work/still.walk" >/dev/null 2>&1 || true
  cpu_of_window "$work/trace" Game >>"$work/idle_still"
  i=$((i + 1))
done

# ---- a still stage-1 screen drawn again in full every frame, against the floor replaying the
# same copies and fills
: >"$work/redraw_game"; : >"$work/redraw_floor"
i=0
while [ $i -lt "$runs" ]; do
  MZ_BENCH_REDRAW=1 MZ_BENCH_TRACE="$work/trace" MZ_BENCH_DRAWLOG="$work/drawlog" \
    "$game" --data-dir "$seeded" --scene Game --stage 1 --play "$work/still.walk" >/dev/null 2>&1 || true
  awk '$1=="Game" { t[++n]=$2; d[n]=$5 } END { for (i=1;i<=n;i++) if (t[n]-t[i] < 3000) print d[i] }' "$work/trace" | median >>"$work/redraw_game"
  "$floor" --replay "$work/drawlog" --frames 120 --content "$content" --font "$font" 2>/dev/null >>"$work/redraw_floor"
  i=$((i + 1))
done
redraw_game=$(median <"$work/redraw_game")
redraw_floor=$(median <"$work/redraw_floor")

# ---- stage 1 played in a window at real time: peak memory with the (dummy) audio device and
# the slowest frame
: >"$work/peak"; : >"$work/slowest"; : >"$work/over"; : >"$work/over_list"
i=0
while [ $i -lt "$walk_runs" ]; do
  rm -rf "$work/walkdata" && mkdir -p "$work/shots"
  (cd "$work/shots" && MZ_BENCH_TRACE="$work/trace" /usr/bin/time -o "$work/time" -f "%M" \
    "$game" --data-dir "$work/walkdata" --scene Game --stage 1 --no-screenshots \
    --play "$content/walkthroughs/stage01.walk" >/dev/null 2>&1) || echo "  (stage01.walk failed in the window run $i)" >&2
  tail -n 1 "$work/time" >>"$work/peak"
  awk '$1=="Game" && $3 > m { m=$3 } END { print m+0 }' "$work/trace" >>"$work/slowest"
  awk '$1=="Game" && $3 > 16.7 { n++ } END { print n+0 }' "$work/trace" >>"$work/over"
  # every frame over the budget, with what it drew and where its time went (see BenchTrace in
  # engine/platform/runner.cpp), for the run in the middle
  [ $i -eq $((walk_runs / 2)) ] && awk '$1=="Game" && $3 > 16.7 { printf "  t=%.0f ms work %.1f draw %.1f %s pictures %.1f texts %.1f stretched %d%s\n", $2, $3, $5, ($7==2 ? "whole" : "areas"), $8, $9, $10, ($11 ? " stand-in" : "") }' "$work/trace" >"$work/over_list"
  i=$((i + 1))
done
peak_kib=$(median <"$work/peak")
slowest_ms=$(median <"$work/slowest")

# ---- headless stage01.walk: game time over wall time, with its screenshots and without
: >"$work/headless"; : >"$work/headless_ns"
i=0
while [ $i -lt "$runs" ]; do
  for mode in shots noshots; do
    rm -rf "$work/hdata"
    flag=""; [ $mode = noshots ] && flag="--no-screenshots"
    t0=$(now_ns)
    (cd "$work/shots" && MZ_BENCH_TRACE="$work/htrace" "$game" --headless --data-dir "$work/hdata" --scene Game --stage 1 \
      $flag --play "$content/walkthroughs/stage01.walk" >/dev/null 2>&1) || echo "  (stage01.walk failed headless)" >&2
    t1=$(now_ns)
    frames=$(wc -l <"$work/htrace")
    x=$(awk -v f="$frames" -v ns="$((t1 - t0))" 'BEGIN{ printf "%.1f", (f/60) / (ns/1e9) }')
    if [ $mode = shots ]; then echo "$x" >>"$work/headless"; else echo "$x" >>"$work/headless_ns"; fi
  done
  i=$((i + 1))
done

# ---- draw bench and the data layer (Google Benchmark programs)
draw=$("$build/bench/bench_render_draw" --benchmark_filter='BM_EmptyFrame|BM_Frame200Images20CachedTexts$' \
  --benchmark_repetitions="$((runs < 3 ? 3 : runs))" --benchmark_report_aggregates_only=true 2>/dev/null |
  awk '/_median/ { if ($1 ~ /Empty/) e=$2; else f=$2 } END { print f, e }')
data=$("$build/bench/bench_data_update" --benchmark_repetitions="$((runs < 3 ? 3 : runs))" --benchmark_report_aggregates_only=true 2>/dev/null |
  awk '/_median/ { split($1, n, "/"); sub("_median", "", n[2]); v[n[1] "/" n[2]]=$2 }
       END { printf "%s %s", (v["BM_BareUpdate/0"] ? sprintf("%.2f", v["BM_UpdObjectData/0"]/v["BM_BareUpdate/0"]) : "nan"),
                            (v["BM_BareUpdate/15000"] ? sprintf("%.2f", v["BM_UpdObjectData/15000"]/v["BM_BareUpdate/15000"]) : "nan");
             printf " %s %s\n", v["BM_UpdObjectData/0"], v["BM_UpdObjectData/15000"] }')

# ---- the table
set -- $draw; draw_frame=${1:-nan}; draw_empty=${2:-nan}
set -- $data; upd_small=${1:-nan}; upd_large=${2:-nan}; upd_us_small=${3:-nan}; upd_us_large=${4:-nan}
echo
echo "floor: first frame $floor_ms ms, peak $((floor_kib / 1024)) MiB (median of $runs)"
printf '%-52s %10s   %s\n' "figure" "value" "goal"
printf '%-52s %9s×   %s\n' "start -> first title frame, second start / floor" "$(ratio "$second_ms" "$floor_ms")" "<= 1.5  ($second_ms ms)"
printf '%-52s %9s×   %s\n' "start -> first title frame, first start / floor" "$(ratio "$first_ms" "$floor_ms")" "<= 1.5  ($first_ms ms)"
printf '%-52s %9s×   %s\n' "title responsive to input / floor" "$(ratio "$resp_ms" "$floor_ms")" "<= 2    ($resp_ms ms)"
printf '%-52s %9s%%   %s\n' "idle CPU, title (of one core)" "$(median <"$work/idle_title")" "<= 3    (runs: $(spread <"$work/idle_title"))"
printf '%-52s %9s%%   %s\n' "idle CPU, waiting conversation" "$(median <"$work/idle_conv")" "<= 3    (runs: $(spread <"$work/idle_conv"))"
printf '%-52s %9s%%   %s\n' "idle CPU, still stage screen" "$(median <"$work/idle_still")" "<= 3    (runs: $(spread <"$work/idle_still"))"
printf '%-52s %9s    %s\n' "peak memory, stage 1 in a window with audio (MiB)" "$((peak_kib / 1024))" "<= 64   (floor $((floor_kib / 1024)) MiB: $(ratio "$peak_kib" "$floor_kib")×)"
printf '%-52s %9s    %s\n' "slowest frame in stage 1 (ms)" "$slowest_ms" "<= 16.7 (runs: $(spread <"$work/slowest"))"
printf '%-52s %9s    %s\n' "  frames over 16.7 ms in stage 1" "$(median <"$work/over")" "0      (runs: $(spread <"$work/over"))"
printf '%-52s %9s×   %s\n' "still stage-1 screen redraw / floor replaying it" "$(ratio "$redraw_game" "$redraw_floor")" "<= 1.2  ($redraw_game vs $redraw_floor ms)"
printf '%-52s %9s    %s\n' "draw bench, 200 images + 20 lines (ms a frame)" "$draw_frame" "(met before; empty frame $draw_empty ms)"
printf '%-52s %9s×   %s\n' "headless stage01.walk, times real time" "$(median <"$work/headless")" ">= 100  (runs: $(spread <"$work/headless"))"
printf '%-52s %9s×   %s\n' "  the same with --no-screenshots" "$(median <"$work/headless_ns")" "(runs: $(spread <"$work/headless_ns"))"
printf '%-52s %9s×   %s\n' "object state update / bare UPDATE, shipped rows" "$upd_small" "<= 2    ($upd_us_small us)"
printf '%-52s %9s×   %s\n' "object state update / bare UPDATE, 15,000 rows" "$upd_large" "<= 2, flat ($upd_us_large us)"
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
if [ -s "$work/over_list" ]; then
  echo "frames over 16.7 ms in one stage-1 window run:"
  cat "$work/over_list"
fi
