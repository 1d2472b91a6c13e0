#!/usr/bin/env bash
# Times korvel-list on generated chart collections beside baselines on the
# same data in the same run, and reports the ratios of the medians.
#
# usage: bench/run_collection_bench.sh [warm|cold|memory] [SIZE...]
#
#   warm    (default) a warm file cache: korvel-list --show-clear --by-juke
#           beside `find | xargs cat` (one cat after another) and the same with
#           glibc told to keep cat's buffer on the heap (cat-heap: GNU cat
#           allocates 128 KB afresh for every file, which glibc serves with a
#           new mapping each time; on virtual machines that can cost more than
#           the reading). Also korvel-list's CPU time, to show how many cores
#           it keeps busy. Sizes default to 10000 and 100000 charts.
#   cold    the page cache dropped before every run (as root:
#           echo 3 > /proc/sys/vm/drop_caches; skipped, saying so, where that
#           is not allowed): korvel-list beside sequential `find | xargs cat`
#           and parallel `find | xargs -n 200 -P 16 cat`, which keeps many
#           reads in flight as korvel-list does, and the same with cat's
#           buffer on the heap (see warm). Size defaults to 100000.
#   memory  korvel-list's peak resident memory on 10,000 small charts
#           (2-4 KB) and on 10,000 large ones (100-120 KB): it follows the
#           number of charts, not their size.
#
#   KORVEL_LIST        the program (default: build/release/cli/korvel-list)
#   KORVEL_BENCH_DATA  where collections are generated once and kept
#                      (default: /work/bench-data; never the repository)
#   KORVEL_BENCH_RUNS  timed runs per command (default: 5 warm, 3 cold)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
list=${KORVEL_LIST:-$here/../build/release/cli/korvel-list}
data=${KORVEL_BENCH_DATA:-/work/bench-data}
mode=${1:-warm}
if [ "$#" -gt 0 ]; then shift; fi
page=$(mktemp --suffix=.html)
work=$(mktemp -d)
trap 'rm -rf "$work" "$page"' EXIT

if [ ! -x "$list" ]; then
  echo "no korvel-list at $list; build it first:" >&2
  echo "  cmake --preset release && cmake --build build/release --target korvel-list" >&2
  exit 2
fi
missing=()
command -v hyperfine >/dev/null || missing+=(hyperfine)
[ -x /usr/bin/time ] || missing+=(time)
if [ "${#missing[@]}" -gt 0 ]; then
  apt-get install -y "${missing[@]}" >/dev/null
fi

# Generates collection NAME (charts, size range in KB) once; a marker records
# what was asked for, so a changed request generates it again.
collection() {
  local name=$1 charts=$2 size_kb=$3
  local dir=$data/$name marker=$data/$name.done
  local wanted="charts=$charts size-kb=$size_kb seed=1 generator=$(md5sum <"$here/generate_collection.py" | cut -c1-12)"
  if [ ! -f "$marker" ] || [ "$(cat "$marker")" != "$wanted" ]; then
    echo "generating $dir ($charts charts of $size_kb KB)..." >&2
    rm -f "$marker"
    python3 "$here/generate_collection.py" "$dir" --charts "$charts" --size-kb "$size_kb" --seed 1
    echo "$wanted" >"$marker"
  fi
  echo "$dir"
}

# Medians (and korvel-list's CPU time) of the hyperfine results in $1.
report() {
  python3 - "$@" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
korvel = results.pop("korvel-list")
print(f"  korvel-list        {korvel['median']:8.3f} s   cpu {korvel['user'] + korvel['system']:7.3f} s"
      f"   ({(korvel['user'] + korvel['system']) / korvel['mean']:.2f} cores busy)")
for name, result in results.items():
    print(f"  {name:<18} {result['median']:8.3f} s   korvel-list / {name} = "
          f"{korvel['median'] / result['median']:.2f}")
PY
}

korvel_command() {
  echo "'$list' --show-clear --by-juke '$1' -o $page"
}

warm() {
  local sizes=("$@")
  if [ "${#sizes[@]}" -eq 0 ]; then sizes=(10000 100000); fi
  local runs=${KORVEL_BENCH_RUNS:-5}
  for size in "${sizes[@]}"; do
    local dir
    dir=$(collection "charts-$size" "$size" 20-120)
    local cat_plain="find '$dir' -name '*.bms' -print0 | xargs -0 cat > /dev/null"
    local cat_heap="find '$dir' -name '*.bms' -print0 | GLIBC_TUNABLES=glibc.malloc.mmap_threshold=4194304 xargs -0 cat > /dev/null"
    bash -c "$cat_heap" # every chart in the cache before timing
    hyperfine --style basic --warmup 1 --runs "$runs" --export-json "$work/warm-$size.json" \
      -n korvel-list "$(korvel_command "$dir")" -n find+cat "$cat_plain" \
      -n find+cat-heap "$cat_heap" >&2
    echo "$size charts ($(du -sm --apparent-size "$dir" | cut -f1) MB), warm cache, medians of $runs:"
    report "$work/warm-$size.json"
  done
}

cold() {
  local size=${1:-100000}
  local runs=${KORVEL_BENCH_RUNS:-3}
  if ! { sync && echo 3 >/proc/sys/vm/drop_caches; } 2>/dev/null; then
    echo "cold: cannot drop the page cache here (needs root and a writable /proc/sys/vm); skipped"
    return 0
  fi
  local dir
  dir=$(collection "charts-$size" "$size" 20-120)
  local drop="sync; echo 3 > /proc/sys/vm/drop_caches"
  hyperfine --style basic --runs "$runs" --prepare "$drop" --export-json "$work/cold-$size.json" \
    -n korvel-list "$(korvel_command "$dir")" \
    -n find+cat "find '$dir' -name '*.bms' -print0 | xargs -0 cat > /dev/null" \
    -n find+cat-P16 "find '$dir' -name '*.bms' -print0 | xargs -0 -n 200 -P 16 cat > /dev/null" \
    -n find+cat-heap-P16 "find '$dir' -name '*.bms' -print0 | GLIBC_TUNABLES=glibc.malloc.mmap_threshold=4194304 xargs -0 -n 200 -P 16 cat > /dev/null" >&2
  echo "$size charts ($(du -sm --apparent-size "$dir" | cut -f1) MB), page cache dropped before each run, medians of $runs:"
  report "$work/cold-$size.json"
}

peak_rss_mb() {
  { /usr/bin/time -v "$list" --show-clear --by-juke "$1" -o "$page" 2>&1 >/dev/null; } |
    awk -F': ' '/Maximum resident set size/ {printf "%.1f", $2 / 1024}'
}

memory() {
  local small large
  small=$(collection charts-10000-small 10000 2-4)
  large=$(collection charts-10000-large 10000 100-120)
  echo "peak resident memory of korvel-list --show-clear --by-juke:"
  echo "  10,000 charts of 2-4 KB     ($(du -sm --apparent-size "$small" | cut -f1) MB): $(peak_rss_mb "$small") MB"
  echo "  10,000 charts of 100-120 KB ($(du -sm --apparent-size "$large" | cut -f1) MB): $(peak_rss_mb "$large") MB"
}

case "$mode" in
  warm) warm "$@" ;;
  cold) cold "$@" ;;
  memory) memory ;;
  *)
    echo "usage: $0 [warm|cold|memory] [SIZE...]" >&2
    exit 2
    ;;
esac
