#!/usr/bin/env python3
"""Generates a large, realistic BMS chart collection in the juke layout.

    generate_collection.py OUT [--charts N] [--seed S] [--size-kb MIN-MAX]

OUT gets about 20 first-level folders ("jukes", some with Japanese names in
UTF-8); each holds song folders with 1-6 charts and 10-30 other files (empty
.wav/.ogg/.bmp placeholders: they count for the walk, not for the disk), and a
few charts lie directly in a first-level folder ("TOP DIRECTORY"). Charts are
Shift_JIS with CR LF line ends: a header as chart editors write it, then data
lines up to a size drawn from MIN-MAX KB (default 20-120). OUT/clear.dat names
half of the charts, in both separator forms. The same seed gives the same
collection. Every title, artist and genre is made up from word lists.
"""

import argparse
import pathlib
import random
import shutil
import sys

JUKES = [
    "Aurora Juke", "BeatCrate", "CrystalRoad", "DeepBlue", "EchoPark", "FluxBox",
    "GlowRiver", "HarborLights", "IronGarden", "JadeTrain", "星屑ジューク", "夕焼け通り",
    "ネオン横丁", "月影の庭", "ｻｳﾝﾄﾞ工房", "PaperMoon", "QuartzHall", "RustVelvet",
    "SilverFin", "TwilightBus",
]
GENRES = ["TECHNO", "TRANCE", "HARDCORE", "DRUM'N'BASS", "J-POP", "ROCK", "JAZZ FUSION",
          "<EUROBEAT>", "AMBIENT", "和風ロック", "ピアノバラード", "テクノポップ", "ﾊｰﾄﾞｺｱ"]
WORDS_EN = ["Glass", "Neon", "Rocket", "Lantern", "River", "Orbit", "Velvet", "Echo",
            "Signal", "Harbor", "Comet", "Paper", "Silver", "Night", "Garden", "Pulse",
            "Mirror", "Static", "Drift", "Ember"]
WORDS_JA = ["桜", "夜明け", "星屑", "月光", "風車", "迷路", "花火", "雷鳴", "蒼空", "万華鏡",
            "ｶﾗｸﾘ", "夢幻", "螺旋", "灯籠", "時計塔"]
ARTISTS = ["Tin Orchard", "Kite & Moth", "Hollow Reed", "Orbit Seven", "月見草楽団",
           "歯車 & ゼンマイ", "Paper Lantern", "Static Bloom", "蒼い猫", "DJ Ferrule"]
DIFFICULTIES = ["normal", "hyper", "another", "beginner", "insane", "light7"]
OTHER_KINDS = [".wav", ".ogg", ".bmp", ".txt", ".png"]


def title(rng):
    if rng.random() < 0.4:
        return rng.choice(WORDS_JA) + "の" + rng.choice(WORDS_JA)
    return f"{rng.choice(WORDS_EN)} {rng.choice(WORDS_EN)}"


def data_block(rng, size):
    """CR LF data lines for measures 000-999, at least `size` bytes long."""
    lines = []
    total = 0
    measure = 0
    while total < size:
        channel = rng.choice(["01", "11", "12", "13", "14", "15", "16", "18", "19", "04"])
        pairs = rng.choice([4, 8, 16, 32])
        body = "".join(rng.choice(["00", "00", "00", "01", "02", "03", "0A", "1F"])
                       for _ in range(pairs))
        line = f"#{measure % 1000:03d}{channel}:{body}\r\n".encode("ascii")
        lines.append(line)
        total += len(line)
        if rng.random() < 0.3:
            measure += 1
    return b"".join(lines)


def header(rng, song_title, artist, genre, difficulty):
    fields = [("GENRE", genre), ("TITLE", f"{song_title} [{difficulty.upper()}]"),
              ("ARTIST", artist)]
    lines = ["", "*---------------------- HEADER FIELD", "", "#PLAYER 1"]
    for key, value in fields:
        if rng.random() < 0.02:  # now and then a maker forgets a field
            continue
        lines.append(f"#{key} {value}")
    lines.append(f"#BPM {rng.randint(80, 220)}")
    if rng.random() >= 0.02:
        lines.append(f"#PLAYLEVEL {rng.choice(range(1, 13))}")
    lines += ["#RANK 2", f"#TOTAL {rng.randint(150, 400)}", "", "#STAGEFILE stage.bmp", ""]
    for i in range(1, rng.randint(20, 200)):
        lines.append(f"#WAV{i:02X} sound{i:03d}.wav")
    lines += ["#BMP01 back.bmp", "", "", "*---------------------- MAIN DATA FIELD", "", ""]
    return "\r\n".join(lines).encode("cp932")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("out", type=pathlib.Path)
    parser.add_argument("--charts", type=int, default=100000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--size-kb", default="20-120", help="chart size range, MIN-MAX")
    args = parser.parse_args()
    low_kb, high_kb = (int(part) for part in args.size_kb.split("-"))
    rng = random.Random(args.seed)

    if args.out.exists():
        shutil.rmtree(args.out)
    args.out.mkdir(parents=True)
    # One long block of data lines; each chart takes a slice of it from a line
    # start, so charts differ without generating megabytes per chart.
    block = data_block(rng, high_kb * 1024 * 4)
    line_starts = [0] + [i + 2 for i in range(len(block) - 1) if block[i:i + 2] == b"\r\n"]
    line_starts = [s for s in line_starts if s + high_kb * 1024 <= len(block)]

    clear_lines = []
    written = 0
    song_number = 0
    next_report = 10000
    while written < args.charts:
        juke = rng.choice(JUKES)
        if rng.random() < 0.01:
            song_folder = args.out / juke  # charts directly in the first-level folder
            relative_folder = [juke]
        else:
            song_number += 1
            song_name = f"{song_number:06d}_{rng.choice(WORDS_EN)}"
            song_folder = args.out / juke / song_name
            relative_folder = [juke, song_name]
        song_folder.mkdir(parents=True, exist_ok=True)
        song_title = title(rng)
        artist = rng.choice(ARTISTS)
        genre = rng.choice(GENRES)
        for difficulty in DIFFICULTIES[:min(rng.randint(1, 6), args.charts - written)]:
            name = f"{difficulty}_{song_number}.bms"
            size = rng.randint(low_kb * 1024, high_kb * 1024)
            head = header(rng, song_title, artist, genre, difficulty)
            start = rng.choice(line_starts)
            end = block.rfind(b"\r\n", start, start + max(size - len(head), 64)) + 2
            if end <= start:
                end = block.find(b"\r\n", start) + 2
            (song_folder / name).write_bytes(head + block[start:end])
            written += 1
            if rng.random() < 0.5:
                separator = "\\" if rng.random() < 0.7 else "/"
                clear_lines.append(separator.join(relative_folder + [name]) + "\tCLEAR")
        if len(relative_folder) == 2:
            for i in range(rng.randint(10, 30)):
                (song_folder / f"asset{i:02d}{rng.choice(OTHER_KINDS)}").touch()
        if written >= next_report:
            print(f"{written} charts", file=sys.stderr)
            next_report += 10000

    rng.shuffle(clear_lines)
    (args.out / "clear.dat").write_bytes(("\r\n".join(clear_lines) + "\r\n").encode("cp932"))
    print(f"{written} charts, {len(clear_lines)} clear lines in {args.out}", file=sys.stderr)


if __name__ == "__main__":
    main()
