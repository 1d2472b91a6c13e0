#!/usr/bin/env python3
"""korvel-list's CSV, JSON and difficulty table, read by real parsers.

    korvel_list_outputs_test.py KORVEL_LIST [SAMPLES]

Lays out a collection of hostile charts (quotes, commas, CR and NUL in
values, "&#...;", formulas, markup, bytes that are no Shift_JIS character, a
file name with a line feed), runs korvel-list on it and reads what it wrote
with Python's csv and json modules: every value must come back as the chart
holds it, no cell may start a formula, the digests must be those of the
files, and the table must pass the checks the players' readers make. With
SAMPLES (the samples folder), also checks that samples/table is the table
korvel-list makes of samples/collection.
With --details, what one chart is and its missing files, through the
result cache and after a sound is added.
Prints "N passed, N failed" and exits 1 on any failure.
"""

import csv
import hashlib
import io
import json
import os
import pathlib
import subprocess
import sys
import tempfile

CHECKS = {"passed": 0, "failed": 0}


def check(condition, what):
    if condition:
        CHECKS["passed"] += 1
    else:
        CHECKS["failed"] += 1
        print(f"FAILED: {what}", file=sys.stderr)


def chart(title, genre=b"G", level=b"1", artist=b"A"):
    """Chart bytes with the values given; None leaves a key out."""
    lines = [b"#PLAYER 1"]
    for key, value in ((b"#GENRE ", genre), (b"#TITLE ", title), (b"#PLAYLEVEL ", level),
                       (b"#ARTIST ", artist)):
        if value is not None:
            lines.append(key + value)
    lines.append(b"#00111:01010101")
    return b"\r\n".join(lines) + b"\r\n"


# Chart file (below the collection) -> (its bytes, the title as read, the
# artist as read, the genre as read).
CHARTS = {
    "Jk/Song/quotes.bms": (chart(b'He said "hi", then left'), 'He said "hi", then left', "A", "G"),
    "Jk/Song/cr.bms": (chart(b"a\rb"), "a\rb", "A", "G"),
    "Jk/Song/nul.bms": (chart(b"x\0y"), "x\0y", "A", "G"),
    # A reference in a Shift_JIS chart is what its author typed.
    "Jk/Song/reference.bms": (chart(b"&#9829; <3"), "&#9829; <3", "A", "G"),
    "Jk/Song/formula.bms": (chart(b'=HYPERLINK("http://x","y")', genre=b"+SUM(1)",
                                  artist=b"@cmd"),
                            '=HYPERLINK("http://x","y")', "@cmd", "+SUM(1)"),
    "Jk/Song/script.bms": (chart(b"</script><script>alert(1)</script>"),
                           "</script><script>alert(1)</script>", "A", "G"),
    # 夜桜 in Shift_JIS, then bytes that are no character: an unassigned
    # pair, a lead byte before '"', and a lead byte at the end.
    "Jk/Song/bytes.bms": (chart(b"\x96\xe9\x8d\xf7 \x85\x40 \x81\" end\x81", artist=b"-1"),
                          "夜桜 \ufffd \ufffd\" end\ufffd", "-1", "G"),
    # A UTF-8 chart: its characters come back whole, Hangul and ♥ included.
    "Jk/Song/utf8.bms": (chart("♥ 가 Kōta".encode(), artist="=1+2 ｶﾅ".encode()),
                         "♥ 가 Kōta", "=1+2 ｶﾅ", "G"),
    # A reference typed in a UTF-8 chart is what its author typed, too.
    "Jk/Song/utf8ref.bms": (chart("桜 &#9829; &#1114111;".encode()), "桜 &#9829; &#1114111;",
                            "A", "G"),
    "Jk/Song/untitled.bms": (chart(None, level=None), None, "A", "G"),
    'Jk/Odd/we"ird,\nname.bms': (chart(b"odd name"), "odd name", "A", "G"),
    # The same bytes as quotes.bms: one entry in the table.
    "Jk/Copy/quotes.bms": (chart(b'He said "hi", then left'), 'He said "hi", then left', "A",
                           "G"),
}


def formula_safe(cell):
    return not cell or cell[0] not in "=+-@\t\r"


def run(program, *args):
    return subprocess.run([program, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          check=False)


def check_csv(program, folder):
    result = run(program, "--format", "csv", "--hash", folder)
    check(result.returncode == 0, f"csv run: {result.stderr!r}")
    data = result.stdout
    check(data.startswith(b"\xef\xbb\xbf"), "csv begins with a byte-order mark")
    text = data[3:].decode("utf-8")
    rows = list(csv.reader(io.StringIO(text, newline="")))
    check(rows[0] == ["juke", "path", "genre", "title", "level", "artist", "clear", "missing",
                      "encoding", "md5", "sha256", "path_bytes"], f"csv header {rows[0]}")
    check(len(rows) == len(CHARTS) + 1, f"csv has {len(rows) - 1} rows")
    seen = set()
    for row in rows[1:]:
        check(len(row) == 12, f"csv row of {len(row)} cells: {row}")
        check(row[11] == "", f"csv path_bytes {row[11]!r} of an exact path")
        relative = os.path.relpath(row[1], folder)
        seen.add(relative)
        if relative not in CHARTS:
            check(False, f"csv names an unknown chart {row[1]!r}")
            continue
        raw, title, artist, genre = CHARTS[relative]
        # What a spreadsheet would take for a formula gets a leading "'".
        genre, title, artist = [("'" + v if v and v[0] in "=+-@" else v or "")
                                for v in (genre, title, artist)]
        check(row[2] == genre, f"csv genre {row[2]!r} of {relative!r}")
        check(row[3] == title, f"csv title {row[3]!r} of {relative!r}")
        check(row[5] == artist, f"csv artist {row[5]!r} of {relative!r}")
        check(row[9] == hashlib.md5(raw).hexdigest(), f"csv md5 of {relative!r}")
        check(row[10] == hashlib.sha256(raw).hexdigest(), f"csv sha256 of {relative!r}")
        for cell in row:
            check(formula_safe(cell), f"csv cell {cell!r} starts a formula")
    check(seen == set(CHARTS), "csv lists every chart once")
    # Outside quotes every line ends in CR LF.
    outside = []
    quoted = False
    for char in text:
        if char == '"':
            quoted = not quoted
        elif not quoted:
            outside.append(char)
    outside = "".join(outside)
    check(outside.count("\n") == outside.count("\r\n") == len(CHARTS) + 1, "csv lines end in CR LF")


def check_json(program, folder):
    result = run(program, "--format", "json", "--hash", folder)
    check(result.returncode == 0, f"json run: {result.stderr!r}")
    listed = json.loads(result.stdout.decode("utf-8"))
    check(listed["folder"] == folder, f"json folder {listed['folder']!r}")
    check(listed["layout"] == "juke", "json layout")
    charts = {os.path.relpath(c["path"], folder): c for c in listed["charts"]}
    check(set(charts) == set(CHARTS), "json lists every chart")
    for relative, (raw, title, artist, genre) in CHARTS.items():
        entry = charts.get(relative, {})
        check(entry.get("title") == title, f"json title {entry.get('title')!r} of {relative!r}")
        check(entry.get("artist") == artist, f"json artist of {relative!r}")
        check(entry.get("genre") == genre, f"json genre of {relative!r}")
        check(entry.get("md5") == hashlib.md5(raw).hexdigest(), f"json md5 of {relative!r}")
        check(entry.get("sha256") == hashlib.sha256(raw).hexdigest(), f"json sha256 of {relative!r}")
    check(charts["Jk/Song/untitled.bms"]["missing"] == ["#TITLE", "#PLAYLEVEL"],
          "json names the missing keys")
    check(charts["Jk/Song/utf8.bms"]["encoding"] == "UTF-8", "json encoding")


def read_table_as_players_do(table):
    """The header's address, the header and the entries, by the readers' rules."""
    address = None
    with open(table / "index.html", "rb") as page:
        for line in page.read().decode("cp932", errors="replace").splitlines():
            if '<meta name="bmstable"' in line.lower():
                address = line.split('"')[3]
    header = json.loads((table / address).read_text(encoding="utf-8")) if address else {}
    data = json.loads((table / header.get("data_url", "data.json")).read_text(encoding="utf-8"))
    return address, header, data


def check_table(program, folder, table):
    result = run(program, "--table", str(table), "--by-juke", folder)
    check(result.returncode == 0, f"table run: {result.stderr!r}")
    address, header, data = read_table_as_players_do(table)
    check(address == "header.json", f"bmstable line leads to {address!r}")
    check(isinstance(header.get("name"), str) and isinstance(header.get("symbol"), str),
          "header has a name and a symbol")
    check(header.get("name") == os.path.basename(folder), "name is the folder's")
    check(header.get("level_order") == ["1", "?"], f"level_order {header.get('level_order')}")
    digests = [(e["md5"], e["sha256"]) for e in data]
    check(len(digests) == len(set(digests)) == len(CHARTS) - 1, "one entry per chart bytes")
    for entry in data:
        check(isinstance(entry.get("level"), str), f"entry level {entry}")
        check(len(entry.get("md5", "")) > 24 and len(entry.get("sha256", "")) > 24,
              f"entry digests {entry}")
        check(bool(entry.get("title")), f"entry title {entry}")
    titles = {e["title"] for e in data}
    check("untitled.bms" in titles, "a chart without a title is named by its file")
    check("</script><script>alert(1)</script>" in titles, "markup comes back as text")
    page = (table / "index.html").read_bytes()
    check(b"<script>" not in page and b"</script>" not in page, "the page holds no script")

    # A run that fails leaves the table as it was.
    before = {name: (table / name).read_bytes() for name in ("index.html", "header.json",
                                                               "data.json")}
    check(not (pathlib.Path(folder) / "clear.dat").exists(), "no clear list to read")
    failed = run(program, "--table", str(table), "--show-clear", folder)
    check(failed.returncode == 1, "a clear list that cannot be read fails the run")
    after = {name: (table / name).read_bytes() for name in before}
    check(after == before, "a failed run leaves the table as it was")
    check(sorted(os.listdir(table)) == sorted(before), "no temporary file left")


def check_sample_table(program, samples):
    """samples/table is what korvel-list makes of samples/collection now."""
    with tempfile.TemporaryDirectory() as table:
        result = run(program, "--table", table, "--table-name", "KORVEL samples", "--show-clear",
                     "--by-juke", "--all-formats", str(samples / "collection"))
        check(result.returncode == 0, f"sample table run: {result.stderr!r}")
        for name in ("index.html", "header.json", "data.json"):
            made = (pathlib.Path(table) / name).read_bytes()
            check(made == (samples / "table" / name).read_bytes(),
                  f"samples/table/{name} is what korvel-list makes (make it anew with the"
                  " command of this check, --table samples/table)")


def check_details(program, root):
    """--details on a song folder of its own: what the chart is, and its
    missing files looked for again by a run that takes the chart from the
    result cache."""
    folder = pathlib.Path(root) / "details"
    song = folder / "Jk" / "Song"
    song.mkdir(parents=True)
    (song / "Kick.WAV").write_bytes(b"")
    (song / "snare.ogg").write_bytes(b"")
    (song / "d.bms").write_bytes(b"\r\n".join([
        b"#PLAYER 1", b"#TITLE d", b"#BPM 120", b"#DIFFICULTY 3",
        b"#WAV01 kick.wav", b"#WAV02 snare.wav", b"#WAV03 gone.wav",
        b"#00111:01020300", b"#00116:01", b""]))
    env = dict(os.environ, XDG_CACHE_HOME=str(pathlib.Path(root) / "cache"))

    def listed():
        result = subprocess.run([program, "--format", "json", "--details", str(folder)],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env,
                                check=False)
        check(result.returncode == 0, f"details run: {result.stderr!r}")
        return json.loads(result.stdout.decode("utf-8"))["charts"][0]

    entry = listed()
    check(entry["keys"] == "5K", f"details keys {entry['keys']!r}")
    check(entry["notes"] == 4 and entry["long_notes"] == 0, f"details notes {entry['notes']!r}")
    check(entry["bpm"] == {"start": 120, "min": 120, "max": 120, "main": 120},
          f"details bpm {entry['bpm']!r}")
    check(entry["length"] == 3.0, f"details length {entry['length']!r}")
    check(entry["difficulty"] == "HYPER", f"details difficulty {entry['difficulty']!r}")
    check(entry["random"] is False and entry["subtitle"] is None, "details random, subtitle")
    check(entry["md5"] == hashlib.md5((song / "d.bms").read_bytes()).hexdigest(), "details md5")
    check(entry["missing_files"] == ["gone.wav"], f"details missing {entry['missing_files']!r}")
    (song / "GONE.mp3").write_bytes(b"")
    again = listed()
    check(again["missing_files"] == [], f"details missing after {again['missing_files']!r}")
    check(again["notes"] == 4, "details from the cache")

    result = run(program, "--format", "csv", "--details", str(folder))
    rows = list(csv.reader(io.StringIO(result.stdout[3:].decode("utf-8"), newline="")))
    check(rows[0][9:12] == ["md5", "sha256", "keys"] and rows[0][-2:] == ["missing_files",
                                                                           "path_bytes"],
          f"details csv header {rows[0]}")
    check(len(rows) == 2 and len(rows[1]) == len(rows[0]), "details csv row")
    table = pathlib.Path(root) / "details-table"
    table.mkdir()
    result = run(program, "--table", str(table), "--details", str(folder))
    check(result.returncode == 0, f"details table run: {result.stderr!r}")
    data = json.loads((table / "data.json").read_text(encoding="utf-8"))
    check(data[0]["keys"] == "5K" and data[0]["title"] == "d", f"details data.json {data[0]!r}")


def main():
    program = sys.argv[1]
    if len(sys.argv) > 2:
        check_sample_table(program, pathlib.Path(sys.argv[2]))
    with tempfile.TemporaryDirectory() as root:
        folder = os.path.join(root, "hostile")
        for relative, (raw, *_rest) in CHARTS.items():
            path = pathlib.Path(folder) / relative
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(raw)
        table = pathlib.Path(root) / "table"
        table.mkdir()
        check_csv(program, folder)
        check_json(program, folder)
        check_table(program, folder, table)
        check_details(program, root)
    print(f"{CHECKS['passed']} passed, {CHECKS['failed']} failed")
    return 1 if CHECKS["failed"] else 0


if __name__ == "__main__":
    sys.exit(main())
