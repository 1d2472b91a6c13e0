#!/usr/bin/env bash
# Peak resident memory of korvel-list writing each of its outputs for a
# collection of 100,000 charts, beside the reading floor's on the same charts.
#
# usage: bench/run_memory_bench.sh [CHARTS]
#
# The collection (bench/generate_collection.py, seed 1) has charts of 2-4 KB:
# memory follows the number of charts, not their size, since every chart is
# streamed through a fixed buffer. Each output is measured with
# `/usr/bin/time -v` (its "Maximum resident set size"), without the result
# cache (--no-cache), the output saved to a file:
#   page     korvel-list DIR -o list.html
#   csv      korvel-list --format csv --hash DIR -o list.csv
#   json     korvel-list --format json --hash DIR -o list.json
#   table    korvel-list --table OUT DIR
#   json+det korvel-list --format json --details DIR -o list.json (the
#            same with each chart's details, missing files looked for)
#   floor    find DIR -iname '*.bms' -type f -print0 | floor_reader (2 threads):
#            every chart read to its end, nothing kept
#
#   KORVEL_LIST        the program (default: build/release/cli/korvel-list)
#   KORVEL_LIST_BEFORE an earlier build of korvel-list, measured beside
#   FLOOR_READER       the floor (default: build/release/bench/floor_reader)
#   KORVEL_BENCH_DATA  where the collection is generated once and kept
#                      (default: /work/bench-data; never the repository)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
list=${KORVEL_LIST:-$here/../build/release/cli/korvel-list}
before=${KORVEL_LIST_BEFORE:-}
floor=${FLOOR_READER:-$here/../build/release/bench/floor_reader}
data=${KORVEL_BENCH_DATA:-/work/bench-data}
charts=${1:-100000}
work=$(mktemp -d)
export XDG_CACHE_HOME=$work/cache
trap 'rm -rf "$work"' EXIT

for program in "$list" "$floor" ${before:+"$before"}; do
  if [ ! -x "$program" ]; then
    echo "no $program; build it first:" >&2
    echo "  cmake --preset release && cmake --build build/release --target korvel-list floor_reader" >&2
    exit 2
  fi
done
if [ ! -x /usr/bin/time ]; then
  apt-get install -y time >/dev/null
fi

# The collection, generated once; a marker records what was asked for, so a
# changed request generates it again.
name=charts-$charts-small
dir=$data/$name
marker=$data/$name.done
wanted="charts=$charts size-kb=2-4 seed=1 generator=$(md5sum <"$here/generate_collection.py" | cut -c1-12)"
if [ ! -f "$marker" ] || [ "$(cat "$marker")" != "$wanted" ]; then
  echo "generating $dir ($charts charts of 2-4 KB)..." >&2
  rm -f "$marker"
  python3 "$here/generate_collection.py" "$dir" --charts "$charts" --size-kb 2-4 --seed 1
  echo "$wanted" >"$marker"
fi

# The peak resident size in MB of the command given.
peak_mb() {
  { /usr/bin/time -v "$@" 2>&1 >/dev/null; } |
    awk -F': ' '/Maximum resident set size/ {printf "%.1f", $2 / 1024}'
}

# The peak of each output of korvel-list `program`, on one line.
outputs() {
  local program=$1 out=$work/out
  mkdir -p "$out/table"
  printf '%-10s' "page" && peak_mb "$program" --no-cache "$dir" -o "$out/list.html" && echo
  printf '%-10s' "csv" && peak_mb "$program" --no-cache --format csv --hash "$dir" -o "$out/list.csv" && echo
  printf '%-10s' "json" && peak_mb "$program" --no-cache --format json --hash "$dir" -o "$out/list.json" && echo
  printf '%-10s' "table" && peak_mb "$program" --no-cache --table "$out/table" "$dir" && echo
  if "$program" --help | grep -q -- --details; then
    printf '%-10s' "json+det" && peak_mb "$program" --no-cache --format json --details "$dir" -o "$out/list.json" && echo
  fi
}

echo "peak resident memory (MB), $charts charts of 2-4 KB:"
# Once untimed, so that every run below finds the charts in the page cache.
find "$dir" -iname '*.bms' -type f -print0 | "$floor" 2 >/dev/null 2>&1
printf '%-10s%s\n' "floor" "$(peak_mb sh -c "find '$dir' -iname '*.bms' -type f -print0 | '$floor' 2")"
echo "korvel-list ($list):"
outputs "$list"
if [ -n "$before" ]; then
  echo "before ($before):"
  outputs "$before"
fi
