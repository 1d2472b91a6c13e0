#!/usr/bin/env python3
"""Writes samples/collection: a small BMS chart collection of our own making.

Every chart, title and artist here is invented. The charts and clear.dat are
Shift_JIS (Python's 'cp932' codec) with CR LF line ends, as chart files made on
a Japanese Windows system are; one chart is UTF-8, as newer editors save them,
and one is a seven-key .bme chart. Folder and file names are written in UTF-8 (or
ASCII) so that they survive every git checkout; KORVEL turns UTF-8 names into
Shift_JIS text when it lists them.

The collection is in the juke layout:
  Singles/                 charts directly in a first-level folder: "TOP DIRECTORY"
  StarlitJuke/<song>/      a juke with song folders
  夜桜ジューク/<song>/      a juke with a Japanese name
  loose.bms, StarlitJuke/ParadeOfLanterns/extras/bonus.bms
                           listed only when every subfolder is searched

Run it from anywhere; it replaces samples/collection next to this script.
"""

import pathlib
import shutil

HERE = pathlib.Path(__file__).resolve().parent
OUT = HERE / "collection"

# Data lines of a short pattern: BGM, a BPM change and a few notes per lane.
PATTERN = [
    "#00101:01000000010000000100000001000000",
    "#00111:01000100010001000100010001000100",
    "#00112:00020002000200020002000200020002",
    "#00113:00000000030000000000000003000000",
    "#00115:00000000000000000000000000000004",
    "#00211:0101010101010101",
    "#00216:05000000",
    "#00314:0002000200020002",
    "#00318:00000000000000000000000000000300",
]


def chart(fields, bpm=150, extra_headers=(), encoding="cp932"):
    """A chart's bytes: header lines in the usual order, then the pattern.

    `fields` maps GENRE, TITLE, ARTIST, PLAYLEVEL to values; a key left out is
    a field the chart lacks.
    """
    lines = ["", "*---------------------- HEADER FIELD", "", "#PLAYER 1"]
    for key in ("GENRE", "TITLE", "ARTIST"):
        if key in fields:
            lines.append(f"#{key} {fields[key]}")
    lines.append(f"#BPM {bpm}")
    if "PLAYLEVEL" in fields:
        lines.append(f"#PLAYLEVEL {fields['PLAYLEVEL']}")
    lines += ["#RANK 2", "#TOTAL 200", "", "#STAGEFILE stage.bmp", ""]
    lines += list(extra_headers)
    lines += [
        "#WAV01 bgm.wav",
        "#WAV02 kick.wav",
        "#WAV03 snare.wav",
        "#WAV04 hat.wav",
        "#WAV05 crash.wav",
        "#BMP01 back.bmp",
        "",
        "",
        "*---------------------- MAIN DATA FIELD",
        "",
    ]
    lines += PATTERN
    lines.append("")
    return "\r\n".join(lines).encode(encoding)


CHARTS = {
    # Charts directly in a first-level folder.
    "Singles/morning_glass.bms": chart(
        {"GENRE": "ACOUSTIC POP", "TITLE": "Morning Glass", "ARTIST": "Hollow Reed",
         "PLAYLEVEL": "3"}, bpm=112),
    "Singles/neon_drift.bms": chart(
        {"GENRE": "<EUROBEAT>", "TITLE": "Neon Drift", "ARTIST": "Kite & Moth",
         "PLAYLEVEL": "10"}, bpm=158),
    # A juke with song folders.
    "StarlitJuke/ParadeOfLanterns/normal.bms": chart(
        {"GENRE": "FESTIVAL", "TITLE": "Parade of Lanterns", "ARTIST": "Tin Orchard",
         "PLAYLEVEL": "5"}, bpm=128),
    "StarlitJuke/ParadeOfLanterns/hyper.bms": chart(
        {"GENRE": "FESTIVAL", "TITLE": "Parade of Lanterns [HYPER]",
         "ARTIST": "Tin Orchard", "PLAYLEVEL": "8"}, bpm=128),
    "StarlitJuke/ParadeOfLanterns/another.bms": chart(
        {"GENRE": "FESTIVAL", "TITLE": "Parade of Lanterns [ANOTHER]",
         "ARTIST": "Tin Orchard", "PLAYLEVEL": "12"}, bpm=128),
    "StarlitJuke/TinCanRocket/normal.bms": chart(
        {"GENRE": "SPACE ROCK", "TITLE": "Tin Can Rocket", "ARTIST": "Orbit < Seven",
         "PLAYLEVEL": "1000"}, bpm=174),
    # A seven-key chart: listed when every chart format is searched.
    "StarlitJuke/TinCanRocket/another.bme": chart(
        {"GENRE": "SPACE ROCK", "TITLE": "Tin Can Rocket [ANOTHER]", "ARTIST": "Orbit < Seven",
         "PLAYLEVEL": "11"}, bpm=174, extra_headers=["#00118:00000000000000000000000000000001"]),
    # A chart whose maker forgot the artist.
    "StarlitJuke/TinCanRocket/hyper.bms": chart(
        {"GENRE": "SPACE ROCK", "TITLE": "Tin Can Rocket [HYPER]", "PLAYLEVEL": "7"}, bpm=174),
    # A juke with a Japanese name and Japanese values.
    "夜桜ジューク/桜吹雪/normal.bms": chart(
        {"GENRE": "和風ロック", "TITLE": "桜吹雪の帰り道", "ARTIST": "月見草楽団",
         "PLAYLEVEL": "4"}, bpm=140),
    "夜桜ジューク/桜吹雪/hyper.bms": chart(
        {"GENRE": "和風ロック", "TITLE": "桜吹雪の帰り道 ～夜明け～", "ARTIST": "月見草楽団",
         "PLAYLEVEL": "9"}, bpm=140),
    # Saved as UTF-8; "ō" has no Shift_JIS form and shows as a reference.
    "夜桜ジューク/桜吹雪/another.bms": chart(
        {"GENRE": "和風ロック", "TITLE": "桜吹雪の帰り道 ～暁～", "ARTIST": "月見草楽団 feat. Kōta",
         "PLAYLEVEL": "10"}, bpm=140, encoding="utf-8"),
    "夜桜ジューク/ｶﾗｸﾘ時計/clock.bms": chart(
        {"GENRE": "テクノ", "TITLE": "ｶﾗｸﾘ時計の夢", "ARTIST": "歯車 & ゼンマイ",
         "PLAYLEVEL": "6"}, bpm=150,
        extra_headers=["#SUBTITLE 螺子巻き版", "#RANDOM 2", "#IF 1", "#BMP02 gear1.bmp",
                       "#ENDIF", "#IF 2", "#BMP02 gear2.bmp", "#ENDIF", "#ENDRANDOM", ""]),
    # Only the all-subfolders layout lists these two.
    "loose.bms": chart(
        {"GENRE": "AMBIENT", "TITLE": "Loose Leaf", "ARTIST": "Paper Lantern",
         "PLAYLEVEL": "2"}, bpm=90),
    "StarlitJuke/ParadeOfLanterns/extras/bonus.bms": chart(
        {"GENRE": "FESTIVAL", "TITLE": "Parade of Lanterns [BONUS]",
         "ARTIST": "Tin Orchard", "PLAYLEVEL": "0"}, bpm=128),
}

# Lines begin with a chart's path relative to the collection; what follows is
# the clear kind and date, which only the clear-list maker cares about. Both
# separators occur, as lists are written on Windows and Linux alike.
CLEAR_LINES = [
    "Singles\\morning_glass.bms\tCLEAR\t2026/11/02",
    "StarlitJuke\\ParadeOfLanterns\\normal.bms\tFULLCOMBO\t2026/11/03",
    "StarlitJuke/ParadeOfLanterns/hyper.bms\tHARD\t2026/11/20",
    "夜桜ジューク\\桜吹雪\\normal.bms\tCLEAR\t2026/12/01",
    "夜桜ジューク/ｶﾗｸﾘ時計/clock.bms\tEASY\t2026/12/05",
    "StarlitJuke\\TinCanRocket\\another.bme\tCLEAR\t2026/12/06",
    "夜桜ジューク/桜吹雪/another.bms\tHARD\t2026/12/10",
]

# Files that are not charts, as song folders hold them.
OTHER_FILES = {
    "StarlitJuke/ParadeOfLanterns/readme.txt": "Parade of Lanterns - sample song\r\n".encode("cp932"),
    "StarlitJuke/ParadeOfLanterns/preview.ogg": b"",
    "夜桜ジューク/桜吹雪/memo.txt": "桜吹雪の帰り道 譜面メモ\r\n".encode("cp932"),
}


def main():
    if OUT.exists():
        shutil.rmtree(OUT)
    for relative, data in {**CHARTS, **OTHER_FILES}.items():
        path = OUT / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
    (OUT / "clear.dat").write_bytes(("\r\n".join(CLEAR_LINES) + "\r\n").encode("cp932"))


if __name__ == "__main__":
    main()
