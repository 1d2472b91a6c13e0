#!/usr/bin/env bash
# Times korvel-list on generated chart collections beside a baseline on the
# same data in the same run: `find` for the walk plus `cat` of every chart for
# the reading. Reports the ratio of the medians and korvel-list's peak memory.
#
# Two baselines: plain `cat`, and `cat` with glibc told to keep large blocks on
# the heap. GNU cat allocates its 128 KB buffer afresh for every file; above
# glibc's mmap threshold that is a new mapping per file, and on some machines
# (virtual ones especially) mapping, faulting in and unmapping it costs more
# than reading the chart. The second baseline is the cost of the reading
# itself, and the one to hold korvel-list against.
#
# usage: bench/run_collection_bench.sh [SIZE...]        (default: 10000 100000)
#
#   KORVEL_LIST         the program to time (default: build-cli-rel/cli/korvel-list,
#                       a Release build)
#   KORVEL_BENCH_DATA   where the collections are generated (default: /work/bench-data;
#                       never inside the repository); kept between runs
#   KORVEL_BENCH_RUNS   timed runs of korvel-list and cat-heap (default: 5)
#   KORVEL_BENCH_PLAIN_RUNS  timed runs of plain cat (default: 3; it is the slow one)
#
# Besides the sizes asked for, a collection with as many charts as the
# smallest size but of larger charts (100-120 KB) is measured, to show that
# memory follows the number of charts, not their total size.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
list=${KORVEL_LIST:-$here/../build-cli-rel/cli/korvel-list}
data=${KORVEL_BENCH_DATA:-/work/bench-data}
runs=${KORVEL_BENCH_RUNS:-5}
plain_runs=${KORVEL_BENCH_PLAIN_RUNS:-3}
page=/tmp/page.html
if [ "$#" -gt 0 ]; then sizes=("$@"); else sizes=(10000 100000); fi

if [ ! -x "$list" ]; then
  echo "no korvel-list at $list; build it first:" >&2
  echo "  cmake -S . -B build-cli-rel -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DKORVEL_BUILD_UI=OFF" >&2
  echo "  cmake --build build-cli-rel --target korvel-list" >&2
  exit 2
fi
missing=()
command -v hyperfine >/dev/null || missing+=(hyperfine)
[ -x /usr/bin/time ] || missing+=(time)
if [ "${#missing[@]}" -gt 0 ]; then
  apt-get install -y "${missing[@]}" >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Generates collection NAME (charts, size range) once; a marker records what
# was asked for, so a changed request generates it again.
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

heap_cat="GLIBC_TUNABLES=glibc.malloc.mmap_threshold=4194304 xargs -0 cat"
summary=()
measure() {
  local label=$1 dir=$2
  local walk_and_read="find '$dir' -name '*.bms' -print0 | xargs -0 cat > /dev/null"
  local walk_and_read_heap="find '$dir' -name '*.bms' -print0 | $heap_cat > /dev/null"
  local korvel="'$list' --show-clear --by-juke '$dir' -o $page"

  # A warm file cache for all: every chart read once before timing. The two
  # close contenders run interleaved; plain cat, far slower here, on its own.
  bash -c "$walk_and_read_heap"
  hyperfine --style basic --warmup 1 --runs "$runs" --export-json "$work/$label.json" \
    -n korvel-list "$korvel" -n find+cat-heap "$walk_and_read_heap" >&2
  hyperfine --style basic --runs "$plain_runs" --export-json "$work/$label-plain.json" \
    -n find+cat "$walk_and_read" >&2

  local rss
  rss=$( { /usr/bin/time -v "$list" --show-clear --by-juke "$dir" -o "$page" 2>&1 >/dev/null; } |
    awk -F': ' '/Maximum resident set size/ {print $2}')
  local megabytes
  megabytes=$(du -sm --apparent-size "$dir" | cut -f1)
  summary+=("$(python3 - "$work/$label.json" "$work/$label-plain.json" "$label" "$megabytes" "$rss" <<'PY'
import json, sys
results = {}
for name in sys.argv[1:3]:
    results.update({r["command"]: r for r in json.load(open(name))["results"]})
del sys.argv[1]
korvel = results["korvel-list"]["median"]
baseline = results["find+cat"]["median"]
heap = results["find+cat-heap"]["median"]
cpu = results["korvel-list"]["user"] + results["korvel-list"]["system"]
print(f"{sys.argv[2]:>14} {sys.argv[3]:>8} {korvel:>14.3f} {cpu:>8.3f} {baseline:>11.3f} "
      f"{korvel / baseline:>6.2f} {heap:>16.3f} {korvel / heap:>6.2f} "
      f"{int(sys.argv[4]) / 1024:>12.1f}")
PY
)")
}

for size in "${sizes[@]}"; do
  measure "$size" "$(collection "charts-$size" "$size" 20-120)"
done
smallest=$(printf '%s\n' "${sizes[@]}" | sort -n | head -1)
measure "$smallest-large" "$(collection "charts-$smallest-large" "$smallest" 100-120)"

echo
echo "korvel-list --show-clear --by-juke FOLDER -o $page"
echo "  beside find FOLDER -name '*.bms' -print0 | xargs -0 cat > /dev/null"
echo "  and the same with $heap_cat (cat-heap)"
echo "medians of $runs runs ($plain_runs of plain cat), warm file cache"
printf '%14s %8s %14s %8s %11s %6s %16s %6s %12s\n' charts "data MB" "korvel-list s" "(cpu s)" \
  "find+cat s" ratio \
  "find+cat-heap s" ratio "peak RSS MB"
printf '%s\n' "${summary[@]}"
echo "(cpu s: korvel-list's user + system time, mean; the rest of its time is waiting, e.g. for fsync)"
