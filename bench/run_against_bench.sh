#!/usr/bin/env bash
# Times korvel-list --against every table of a mirror's size beside the
# re-list of the same collection with its digests, both from a warm result
# cache, and reports the ratio of the medians. With the cache warm neither
# opens a chart: the comparison costs the reading of the tables and a lookup
# per entry over what the re-list does.
#
# usage: bench/run_against_bench.sh [SIZE] [TABLES] [ENTRIES]
#
#   SIZE     charts in the collection (default 100000): the 2-4 KB collection
#            of run_memory_bench.sh (generate_collection.py, seed 1)
#   TABLES   tables (default 156), ENTRIES entries over them all (default
#            115000), made by generate_tables.py from the collection's digests
#
# korvel-list: --against each table's header.json (local files), page to a
# file. Baseline: --subfolders --all-formats --format csv --hash, the same
# charts and digests from the same cache.
#
#   KORVEL_LIST        the program (default: build/release/cli/korvel-list)
#   KORVEL_BENCH_DATA  where collections and tables are generated once and
#                      kept (default: /work/bench-data; never the repository)
#   KORVEL_BENCH_RUNS  timed runs per command (default: 5)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
list=${KORVEL_LIST:-$here/../build/release/cli/korvel-list}
data=${KORVEL_BENCH_DATA:-/work/bench-data}
size=${1:-100000}
tables=${2:-156}
entries=${3:-115000}
runs=${KORVEL_BENCH_RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ ! -x "$list" ]; then
  echo "no korvel-list at $list; build it first:" >&2
  echo "  cmake --preset release && cmake --build build/release --target korvel-list" >&2
  exit 2
fi
command -v hyperfine >/dev/null || apt-get install -y hyperfine >/dev/null

# The collection of run_memory_bench.sh, generated once: the same marker.
name=charts-$size-small
dir=$data/$name
marker=$data/$name.done
wanted="charts=$size size-kb=2-4 seed=1 generator=$(md5sum <"$here/generate_collection.py" | cut -c1-12)"
if [ ! -f "$marker" ] || [ "$(cat "$marker")" != "$wanted" ]; then
  echo "generating $dir ($size charts of 2-4 KB)..." >&2
  rm -f "$marker"
  python3 "$here/generate_collection.py" "$dir" --charts "$size" --size-kb 2-4 --seed 1
  echo "$wanted" >"$marker"
fi

# The re-list, which also fills the result cache with every chart's digests.
relist="'$list' --subfolders --all-formats --format csv --hash -o '$work/list.csv' '$dir'"
bash -c "$relist" 2>/dev/null

# The tables, made of this collection's digests, generated once.
tdir=$data/tables-$size-$tables-$entries
tmarker=$tdir.done
twanted="generator=$(md5sum <"$here/generate_tables.py" | cut -c1-12) $wanted"
if [ ! -f "$tmarker" ] || [ "$(cat "$tmarker")" != "$twanted" ]; then
  echo "generating $tdir..." >&2
  rm -rf "$tdir" "$tmarker"
  python3 "$here/generate_tables.py" "$work/list.csv" "$tdir" --tables "$tables" \
    --entries "$entries" >&2
  echo "$twanted" >"$tmarker"
fi
against="'$list'"
for header in "$tdir"/t*/header.json; do
  against+=" --against '$header'"
done
against+=" -o '$work/against.html' '$dir'"

# Once, for the lines it writes: every table was compared.
bash -c "$against" 2>"$work/against.err"
compared=$(grep -c ' charts owned (' "$work/against.err" || true)
if [ "$compared" != "$(ls -d "$tdir"/t*/ | wc -l)" ]; then
  echo "korvel-list compared $compared tables:" >&2
  cat "$work/against.err" >&2
  exit 1
fi

hyperfine --style basic --warmup 1 --runs "$runs" --export-json "$work/warm.json" \
  -n "against" "$against" -n "re-list --hash" "$relist" >&2
echo "$size charts, $tables tables of $entries entries in all, warm cache, medians of $runs:"
python3 - "$work/warm.json" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
against, relist = results["against"], results["re-list --hash"]
for name, r in (("against", against), ("re-list --hash", relist)):
    print(f"  {name:<16} {r['median']:8.3f} s   cpu {r['user'] + r['system']:7.3f} s")
print(f"  against / re-list = {against['median'] / relist['median']:.2f}")
PY
