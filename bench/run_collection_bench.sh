#!/usr/bin/env bash
# Times korvel-list on generated chart collections beside the floor of the
# same work on the same data in the same run, and reports the ratios of the
# medians.
#
# usage: bench/run_collection_bench.sh [warm|cold|relist|relist-cold|memory][-details] [SIZE...]
#
#   warm         a warm file cache: a first list (korvel-list --no-cache
#                --show-clear --by-juke) beside the reading floor: `find`
#                feeding floor_reader, which reads every chart to its end
#                with one reused buffer per thread, 2 threads (one per core).
#                Also korvel-list's CPU time, to show how many cores it keeps
#                busy. Sizes default to 10000 and 100000 charts.
#   cold         the page cache dropped before every run (as root:
#                echo 3 > /proc/sys/vm/drop_caches; skipped, saying so, where
#                that is not allowed): the first list beside the floor with
#                16 threads, many reads in flight as korvel-list has them.
#                Size defaults to 100000.
#   relist       an unchanged collection listed again with the result cache
#                (warm cache), beside the floor of a re-list that checks
#                every chart: `find` printing each chart's identity
#                (-printf '%i %s %T@ %C@\n'). Size defaults to 100000.
#   relist-cold  the same with the page cache dropped before every run.
#   MODE-details the same with each chart's details: korvel-list --format json
#                --details, beside the same floors (the details read every
#                chart to its end, as the floor does; a re-list looks for
#                each chart's missing files again, one listing per folder).
#   memory       korvel-list's peak resident memory on 10,000 small charts
#                (2-4 KB), on 10,000 large ones (100-120 KB), and on 100,000
#                with and without the result cache.
#
#   KORVEL_LIST        the program (default: build/release/cli/korvel-list)
#   FLOOR_READER       the floor (default: build/release/bench/floor_reader)
#   KORVEL_BENCH_DATA  where collections are generated once and kept
#                      (default: /work/bench-data; never the repository)
#   KORVEL_BENCH_RUNS  timed runs per command (default: 5)
#   KORVEL_LIST_BEFORE an earlier build of korvel-list, timed beside in warm,
#                      cold and relist (one without a result cache lists
#                      everything again every time)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
list=${KORVEL_LIST:-$here/../build/release/cli/korvel-list}
floor=${FLOOR_READER:-$here/../build/release/bench/floor_reader}
data=${KORVEL_BENCH_DATA:-/work/bench-data}
mode=${1:-warm}
if [ "$#" -gt 0 ]; then shift; fi
# What korvel-list writes: the page, or with "-details" the JSON with details.
output_options="--show-clear --by-juke"
case "$mode" in
  *-details)
    mode=${mode%-details}
    output_options="--show-clear --by-juke --format json --details"
    ;;
esac
page=$(mktemp --suffix=.html)
work=$(mktemp -d)
# The result cache of the runs timed here, apart from the user's own.
export XDG_CACHE_HOME=$work/cache
trap 'rm -rf "$work" "$page"' EXIT

for program in "$list" "$floor"; do
  if [ ! -x "$program" ]; then
    echo "no $program; build it first:" >&2
    echo "  cmake --preset release && cmake --build build/release --target korvel-list floor_reader" >&2
    exit 2
  fi
done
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
  local generator wanted
  generator=$(md5sum <"$here/generate_collection.py" | cut -c1-12)
  wanted="charts=$charts size-kb=$size_kb seed=1 generator=$generator"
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

# korvel-list as the benchmarks run it; $2 "cache" lists with the result
# cache, anything else without.
korvel_command() {
  local cache_option=--no-cache
  if [ "${2:-}" = cache ]; then cache_option=; fi
  echo "'$list' $cache_option $output_options '$1' -o $page"
}

# The earlier build's command, or nothing; without --no-cache where it has none.
before_command() {
  local before=${KORVEL_LIST_BEFORE:-}
  if [ -z "$before" ]; then return; fi
  local cache_option=--no-cache
  if [ "${2:-}" = cache ] || ! "$before" --help 2>/dev/null | grep -q -- --no-cache; then
    cache_option=
  fi
  echo "'$before' $cache_option $output_options '$1' -o $page"
}

# hyperfine's arguments for the earlier build, if there is one.
before_arguments() {
  local command
  command=$(before_command "$@")
  if [ -n "$command" ]; then printf '%s\0%s\0%s\0' -n before "$command"; fi
}

floor_command() {
  echo "find '$1' -iname '*.bms' -type f -print0 | '$floor' $2"
}

identity_command() {
  # shellcheck disable=SC2028 # the \n is find's, not echo's
  echo "find '$1' -iname '*.bms' -type f -printf '%i %s %T@ %C@\n' > /dev/null"
}

drop_caches() {
  if ! { sync && echo 3 >/proc/sys/vm/drop_caches; } 2>/dev/null; then
    echo "$1: cannot drop the page cache here (needs root and a writable /proc/sys/vm); skipped"
    return 1
  fi
}

warm() {
  local sizes=("$@")
  if [ "${#sizes[@]}" -eq 0 ]; then sizes=(10000 100000); fi
  local runs=${KORVEL_BENCH_RUNS:-5}
  for size in "${sizes[@]}"; do
    local dir
    dir=$(collection "charts-$size" "$size" 20-120)
    bash -c "$(floor_command "$dir" 2)" 2>/dev/null # every chart in the cache before timing
    local before=()
    mapfile -d '' before < <(before_arguments "$dir")
    hyperfine --style basic --warmup 1 --runs "$runs" --export-json "$work/warm-$size.json" \
      -n korvel-list "$(korvel_command "$dir")" -n find+floor "$(floor_command "$dir" 2)" \
      "${before[@]}" >&2
    echo "$size charts ($(du -sm --apparent-size "$dir" | cut -f1) MB), warm cache, first list ($output_options), medians of $runs:"
    report "$work/warm-$size.json"
  done
}

cold() {
  local size=${1:-100000}
  local runs=${KORVEL_BENCH_RUNS:-5}
  drop_caches cold || return 0
  local dir
  dir=$(collection "charts-$size" "$size" 20-120)
  local before=()
  mapfile -d '' before < <(before_arguments "$dir")
  hyperfine --style basic --runs "$runs" --prepare "sync; echo 3 > /proc/sys/vm/drop_caches" \
    --export-json "$work/cold-$size.json" \
    -n korvel-list "$(korvel_command "$dir")" -n find+floor-16 "$(floor_command "$dir" 16)" \
    "${before[@]}" >&2
  echo "$size charts ($(du -sm --apparent-size "$dir" | cut -f1) MB), page cache dropped before each run, first list ($output_options), medians of $runs:"
  report "$work/cold-$size.json"
}

relist() {
  local temperature=$1 size=${2:-100000}
  local runs=${KORVEL_BENCH_RUNS:-5}
  local prepare=(--warmup 1)
  if [ "$temperature" = cold ]; then
    drop_caches relist-cold || return 0
    prepare=(--prepare "sync; echo 3 > /proc/sys/vm/drop_caches")
  fi
  local dir
  dir=$(collection "charts-$size" "$size" 20-120)
  bash -c "$(korvel_command "$dir" cache)" 2>/dev/null # the cache filled once
  local before=()
  mapfile -d '' before < <(before_arguments "$dir" cache)
  hyperfine --style basic --runs "$runs" "${prepare[@]}" --export-json "$work/relist-$size.json" \
    -n korvel-list "$(korvel_command "$dir" cache)" -n find-identity "$(identity_command "$dir")" \
    "${before[@]}" >&2
  echo "$size charts, unchanged, listed again with the result cache ($output_options), $temperature, medians of $runs:"
  report "$work/relist-$size.json"
}

peak_rss_mb() {
  { /usr/bin/time -v "$list" "$@" -o "$page" 2>&1 >/dev/null; } |
    awk -F': ' '/Maximum resident set size/ {printf "%.1f", $2 / 1024}'
}

memory() {
  local small large full
  small=$(collection charts-10000-small 10000 2-4)
  large=$(collection charts-10000-large 10000 100-120)
  full=$(collection charts-100000 100000 20-120)
  echo "peak resident memory of korvel-list --show-clear --by-juke:"
  echo "  10,000 charts of 2-4 KB     ($(du -sm --apparent-size "$small" | cut -f1) MB): $(peak_rss_mb --no-cache --show-clear --by-juke "$small") MB"
  echo "  10,000 charts of 100-120 KB ($(du -sm --apparent-size "$large" | cut -f1) MB): $(peak_rss_mb --no-cache --show-clear --by-juke "$large") MB"
  echo "  100,000 charts, without the result cache: $(peak_rss_mb --no-cache --show-clear --by-juke "$full") MB"
  peak_rss_mb --show-clear --by-juke "$full" >/dev/null # fills the cache
  echo "  100,000 charts, listed again from the cache: $(peak_rss_mb --show-clear --by-juke "$full") MB"
}

case "$mode" in
  warm) warm "$@" ;;
  cold) cold "$@" ;;
  relist) relist warm "$@" ;;
  relist-cold) relist cold "$@" ;;
  memory) memory ;;
  *)
    echo "usage: $0 [warm|cold|relist|relist-cold|memory][-details] [SIZE...]" >&2
    exit 2
    ;;
esac
