#!/usr/bin/env bash
# Times korvel-list --hash on a generated chart collection beside coreutils
# computing both digests of the same charts, and reports the ratio of the
# medians. The digests are the cost: korvel-list reads each chart once and
# hashes it as it reads the header, so the reading and the headers must hide
# in the hashing.
#
# usage: bench/run_hash_bench.sh [warm|cold] [SIZE]
#
#   warm  (default) a warm file cache.
#   cold  the page cache dropped before every run (as root:
#         echo 3 > /proc/sys/vm/drop_caches; skipped, saying so, where that is
#         not allowed).
#   SIZE  charts in the collection (default 100000), the collection of
#         run_collection_bench.sh (generate_collection.py, seed 1).
#
# korvel-list: --subfolders --format csv --hash, every chart below the folder.
# Baseline: the same charts, md5sum and sha256sum, two processes at a time:
#   find DIR -iname '*.bms' -type f -print0 |
#     xargs -0 -P2 -n 500 sh -c 'md5sum "$@"; sha256sum "$@"' _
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
size=${2:-100000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ ! -x "$list" ]; then
  echo "no korvel-list at $list; build it first:" >&2
  echo "  cmake --preset release && cmake --build build/release --target korvel-list" >&2
  exit 2
fi
command -v hyperfine >/dev/null || apt-get install -y hyperfine >/dev/null

# The collection of run_collection_bench.sh, generated once: the same marker,
# so either script reuses what the other generated.
dir=$data/charts-$size
marker=$data/charts-$size.done
wanted="charts=$size size-kb=20-120 seed=1 generator=$(md5sum <"$here/generate_collection.py" | cut -c1-12)"
if [ ! -f "$marker" ] || [ "$(cat "$marker")" != "$wanted" ]; then
  echo "generating $dir ($size charts of 20-120 KB)..." >&2
  rm -f "$marker"
  python3 "$here/generate_collection.py" "$dir" --charts "$size" --size-kb 20-120 --seed 1
  echo "$wanted" >"$marker"
fi

korvel="'$list' --subfolders --format csv --hash -o '$work/list.csv' '$dir'"
coreutils="find '$dir' -iname '*.bms' -type f -print0 | xargs -0 -P2 -n 500 sh -c 'md5sum \"\$@\"; sha256sum \"\$@\"' _ > '$work/sums'"

# Both hash the same charts, to the same digests.
bash -c "$korvel" 2>/dev/null
bash -c "$coreutils"
python3 - "$work/list.csv" "$work/sums" <<'PY'
import csv, sys
rows = list(csv.reader(open(sys.argv[1], encoding="utf-8-sig", newline="")))[1:]
listed = sorted(d for row in rows for d in row[-2:])
summed = sorted(line.split(None, 1)[0] for line in open(sys.argv[2], encoding="utf-8",
                                                      errors="replace"))
if listed != summed:
    sys.exit(f"korvel-list and coreutils disagree: {len(listed)} and {len(summed)} digests")
print(f"{len(rows)} charts, the same {len(listed)} digests from both", file=sys.stderr)
PY

report() {
  python3 - "$1" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
korvel, coreutils = results["korvel-list --hash"], results["md5sum+sha256sum -P2"]
for name, r in (("korvel-list --hash", korvel), ("md5sum+sha256sum -P2", coreutils)):
    print(f"  {name:<22} {r['median']:8.3f} s   cpu {r['user'] + r['system']:7.3f} s")
print(f"  korvel-list / coreutils = {korvel['median'] / coreutils['median']:.2f}")
PY
}

case "$mode" in
  warm)
    runs=${KORVEL_BENCH_RUNS:-5}
    hyperfine --style basic --warmup 1 --runs "$runs" --export-json "$work/warm.json" \
      -n "korvel-list --hash" "$korvel" -n "md5sum+sha256sum -P2" "$coreutils" >&2
    echo "$size charts ($(du -sm --apparent-size "$dir" | cut -f1) MB), warm cache, medians of $runs:"
    report "$work/warm.json"
    ;;
  cold)
    runs=${KORVEL_BENCH_RUNS:-3}
    if ! { sync && echo 3 >/proc/sys/vm/drop_caches; } 2>/dev/null; then
      echo "cold: cannot drop the page cache here (needs root and a writable /proc/sys/vm); skipped"
      exit 0
    fi
    drop="sync; echo 3 > /proc/sys/vm/drop_caches"
    hyperfine --style basic --runs "$runs" --prepare "$drop" --export-json "$work/cold.json" \
      -n "korvel-list --hash" "$korvel" -n "md5sum+sha256sum -P2" "$coreutils" >&2
    echo "$size charts ($(du -sm --apparent-size "$dir" | cut -f1) MB), page cache dropped before each run, medians of $runs:"
    report "$work/cold.json"
    ;;
  *)
    echo "usage: $0 [warm|cold] [SIZE]" >&2
    exit 2
    ;;
esac
