#!/bin/sh
# Builds the fuzzers with clang and runs the named ones (default: all) for SECONDS each, at most
# JOBS at a time, in the background-friendly way: one log per fuzzer in build-fuzz/logs/, crashes
# in build-fuzz/artifacts/<name>/, the growing corpus in build-fuzz/work/<name>/ (the seed corpus
# in tests/fuzz/corpus/<name>/ is read, never written).
#
#   sudo apt-get install clang-14 libclang-rt-14-dev    # once (Debian 12)
#   SECONDS_EACH=600 JOBS=4 sh tests/fuzz/run.sh [csv_reader seed_sheet ...]
set -eu
cd "$(dirname "$0")/../.."
SECONDS_EACH=${SECONDS_EACH:-600}
JOBS=${JOBS:-4}
ALL="csv_reader serif_sheet hint_sheet settings_json scene_json walk_file bundle_reader seed_sheet"
NAMES=${*:-$ALL}

if [ ! -f build-fuzz/CMakeCache.txt ]; then
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
    -DMZ_FUZZ=ON -DMZ_TESTS=OFF -DMZ_BENCH=OFF >/dev/null
fi
targets=""
for n in $NAMES; do targets="$targets fuzz_$n"; done
# shellcheck disable=SC2086
cmake --build build-fuzz -j"$JOBS" --target $targets

mkdir -p build-fuzz/logs
running=0
for n in $NAMES; do
  mkdir -p "build-fuzz/work/$n" "build-fuzz/artifacts/$n"
  echo "fuzz_$n: ${SECONDS_EACH}s, log build-fuzz/logs/$n.log"
  build-fuzz/fuzz/fuzz_$n "build-fuzz/work/$n" "tests/fuzz/corpus/$n" \
    -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -artifact_prefix="build-fuzz/artifacts/$n/" -print_final_stats=1 >"build-fuzz/logs/$n.log" 2>&1 &
  running=$((running + 1))
  if [ "$running" -ge "$JOBS" ]; then
    wait
    running=0
  fi
done
wait
for n in $NAMES; do
  found=$(ls "build-fuzz/artifacts/$n" | wc -l)
  echo "fuzz_$n: $(grep -a -E '^stat::number_of_executed_units' "build-fuzz/logs/$n.log" | tail -1) findings: $found"
done
