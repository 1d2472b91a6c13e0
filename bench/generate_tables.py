#!/usr/bin/env python3
"""Generates difficulty tables like the public ones, of a chart collection.

    generate_tables.py DIGESTS OUT [--tables N] [--entries N] [--seed S]

DIGESTS is a CSV with md5 and sha256 columns (korvel-list --format csv --hash
of the collection). OUT gets N folders t001, t002, ..., each a table as the
players load it: header.json (name, symbol, data_url, level_order, a few
courses) and data.json. The entries, about --entries in all over tables of
very different sizes, are mostly charts of the collection (by MD5, some by
SHA-256 alone, in either case), the others digests of no chart, and a few
with no hash; levels are strings, some JSON numbers. The same seed gives the
same tables.
"""

import argparse
import csv
import json
import pathlib
import random


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("digests", type=pathlib.Path)
    parser.add_argument("out", type=pathlib.Path)
    parser.add_argument("--tables", type=int, default=156)
    parser.add_argument("--entries", type=int, default=115000)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    rng = random.Random(args.seed)

    with open(args.digests, encoding="utf-8-sig", newline="") as f:
        charts = [(row["md5"], row["sha256"]) for row in csv.DictReader(f) if row["md5"]]

    # A few large tables and many small ones, as the public mirrors have.
    weights = [rng.paretovariate(1.2) for _ in range(args.tables)]
    scale = args.entries / sum(weights)
    sizes = [max(1, round(w * scale)) for w in weights]

    for t, size in enumerate(sizes, 1):
        folder = args.out / f"t{t:03d}"
        folder.mkdir(parents=True, exist_ok=True)
        levels = [str(n) for n in range(rng.randint(5, 25))] + ["?"]
        entries = []
        for _ in range(size):
            level = rng.choice(levels)
            entry = {"level": int(level) if level.isdigit() and rng.random() < 0.2 else level,
                     "title": f"Song {rng.randrange(10**6)} [{rng.choice(['N', 'H', 'A'])}]",
                     "artist": f"Artist {rng.randrange(5000)}",
                     "url": f"https://example.org/pack/{rng.randrange(10**5)}.zip",
                     "url_diff": "", "comment": ""}
            kind = rng.random()
            md5, sha256 = rng.choice(charts)
            if kind < 0.62:
                entry["md5"] = md5 if rng.random() < 0.9 else md5.upper()
                entry["sha256"] = sha256
            elif kind < 0.65:
                entry["sha256"] = sha256
            elif kind < 0.98:
                entry["md5"] = "%032x" % rng.getrandbits(128)
            entries.append(entry)
        courses = [{"name": f"Dan {c}", "md5": [rng.choice(charts)[0] for _ in range(4)]}
                   for c in range(rng.randint(0, 10))]
        header = {"name": f"Table {t}", "symbol": f"t{t}", "data_url": "data.json",
                  "level_order": levels, "course": [courses]}
        (folder / "header.json").write_text(json.dumps(header, ensure_ascii=False), "utf-8")
        (folder / "data.json").write_text(json.dumps(entries, ensure_ascii=False), "utf-8")
    print(f"{len(sizes)} tables, {sum(sizes)} entries", flush=True)


if __name__ == "__main__":
    main()
