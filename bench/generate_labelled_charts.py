#!/usr/bin/env python3
"""Generates charts of known encoding, to measure how well one is told.

    generate_labelled_charts.py OUT [--per-class N] [--seed S]
    generate_labelled_charts.py --sample FILE [--per-class N] [--seed S]

Words come from Debian's word lists: Japanese nouns, verbs and adjectives
with their readings from mecab-ipadic's dictionary sources, Korean words from
hunspell-ko, French words from wfrench. Each chart has a header as chart
editors write it (#GENRE, #TITLE, #ARTIST and #PLAYLEVEL among other header
lines, #WAV file names partly in the chart's own encoding) and ASCII data
lines. The classes:

    sjis        Japanese in Shift_JIS: kanji, kana and ASCII mixed, now and
                then a half-width katakana word or a full-width symbol
    sjis-kana   Shift_JIS whose only non-ASCII is half-width katakana (the
                readings of Japanese words), down to one word of two letters
    cp949       Korean in CP949 (EUC-KR as Korean editors save it)
    utf8-ja     the Japanese of sjis in UTF-8
    utf8-ko     the Korean of cp949 in UTF-8
    utf8-latin  UTF-8 whose only non-ASCII is Latin letters with accents:
                French words, Japanese names romanized with macrons ("Kōta")

and charts as event entries look, all ASCII but a short title:

    cp949-word        one Korean word of one to four syllables
    cp949-short       two or three Korean words, now and then a "[ANOTHER]"
                      suffix, an ASCII artist, a genre or artist in Hangul
    sjis-kana-word    one word of half-width katakana
    sjis-kana-short   two words of half-width katakana
    sjis-mixed        kanji, full-width letters and half-width katakana
                      together, in the title or across the fields

The Japanese and Korean words are only those the language models of the
Korean check were not made from (held_out, the same function as
scripts/make-language-models'), so the charts measure the check on words new
to it.

OUT/<class>/<n>.bms gets each chart. With --sample, FILE gets the charts
without their ASCII lines but the four key lines (the others change nothing
of the encoding), as records "%% <class> <n>" LF followed by the chart's bytes: small enough
for a test to read. The same seed gives the same charts.
"""

import argparse
import glob
import hashlib
import pathlib
import random
import sys
import unicodedata

IPADIC = "/usr/share/mecab/dic/ipadic"
HUNSPELL_KO = "/usr/share/hunspell/ko.dic"
FRENCH = "/usr/share/dict/french"

KEYS = ("#GENRE ", "#TITLE ", "#ARTIST ", "#PLAYLEVEL ")
CLASSES = ["sjis", "sjis-kana", "cp949", "utf8-ja", "utf8-ko", "utf8-latin", "cp949-word",
           "cp949-short", "sjis-kana-word", "sjis-kana-short", "sjis-mixed"]
ENCODING = {"sjis": "cp932", "sjis-kana": "cp932", "cp949": "cp949", "utf8-ja": "utf-8",
            "utf8-ko": "utf-8", "utf8-latin": "utf-8", "cp949-word": "cp949",
            "cp949-short": "cp949", "sjis-kana-word": "cp932", "sjis-kana-short": "cp932",
            "sjis-mixed": "cp932"}
SHORT_TITLES = ("cp949-word", "cp949-short", "sjis-kana-word", "sjis-kana-short")

ASCII_WORDS = ["Glass", "Neon", "Rocket", "Lantern", "River", "Orbit", "Velvet", "Echo",
               "Signal", "Harbor", "Comet", "Paper", "Silver", "Night", "Garden", "Pulse",
               "Mirror", "Static", "Drift", "Ember", "Love", "Dream", "Star", "Heart", "Sky"]
ASCII_GENRES = ["TECHNO", "TRANCE", "HARDCORE", "DRUM'N'BASS", "J-POP", "K-POP", "ROCK",
                "JAZZ FUSION", "EUROBEAT", "AMBIENT", "HAPPY HARDCORE", "ARTCORE", "BALLAD"]
ASCII_ARTISTS = ["Tin Orchard", "Kite & Moth", "Hollow Reed", "Orbit Seven", "DJ Ferrule",
                 "Static Bloom", "Paper Lantern", "nora", "xi-7", "MC Rover"]
DIFFICULTIES = ["NORMAL", "HYPER", "ANOTHER", "BEGINNER", "INSANE", "7KEYS", "EX"]
SOUNDS = ["kick", "snare", "hat", "clap", "bass", "piano", "str", "vox", "lead", "pad"]
# Symbols chart makers put into titles, in both Shift_JIS and CP949.
SYMBOLS = ["～", "★", "☆", "♪", "「", "」", "【", "】", "！", "？", "…", "○", "※"]
ROMAJI_SUFFIXES = ["", "", "", " feat. Kōji", " (Ryūsei Remix)"]


def held_out(word):
    """One word in eight, by a hash of its text, is kept for measuring."""
    return hashlib.sha1(("korvel-held-out:" + word).encode("utf-8")).digest()[0] % 8 == 0


def read_ipadic():
    """(surface, reading) of the dictionary's content words."""
    entries = set()
    for path in sorted(glob.glob(f"{IPADIC}/*.csv")):
        name = pathlib.Path(path).name
        if not (name.startswith("Noun") or name in ("Verb.csv", "Adj.csv", "Adverb.csv")):
            continue
        with open(path, encoding="euc-jp", errors="strict") as lines:
            for line in lines:
                fields = line.rstrip("\n").split(",")
                if len(fields) < 12 or fields[11] == "*":
                    continue
                surface, reading = fields[0], fields[11]
                if all(ord(c) >= 0x3000 for c in surface) and encodable(surface, "cp932"):
                    entries.add((surface, reading))
    return sorted(entries)


def read_korean():
    with open(HUNSPELL_KO, encoding="utf-8") as lines:
        next(lines)  # the count
        # The dictionary spells its words in decomposed jamo.
        words = {unicodedata.normalize("NFC", line.split("/")[0].strip()) for line in lines}
    return sorted(w for w in words
                  if w and all(0xAC00 <= ord(c) <= 0xD7A3 for c in w) and encodable(w, "cp949"))


def read_french():
    with open(FRENCH, encoding="utf-8") as lines:
        words = {line.strip() for line in lines}
    return sorted(w for w in words if any(ord(c) > 0x7F for c in w) and w.isalpha())


def encodable(text, encoding):
    try:
        text.encode(encoding)
        return True
    except UnicodeEncodeError:
        return False


def half_width_table():
    """Full-width katakana (voiced ones too) to their half-width forms."""
    table = {}
    small = [chr(c) for c in range(0xFF61, 0xFFA0)]
    for c in small:
        table.setdefault(unicodedata.normalize("NFKC", c), c)
    for c in small:
        for mark in ("\uFF9E", "\uFF9F"):
            composed = unicodedata.normalize("NFKC", c + mark)
            if len(composed) == 1:
                table.setdefault(composed, c + mark)
    return table


HALF_WIDTH = half_width_table()

ROMAJI = {}


def romaji_table():
    rows = {"": "aiueo", "k": "aiueo", "s": "aiueo", "t": "aiueo", "n": "aiueo",
            "h": "aiueo", "m": "aiueo", "y": "a u o", "r": "aiueo", "w": "a   o",
            "g": "aiueo", "z": "aiueo", "d": "aiueo", "b": "aiueo", "p": "aiueo"}
    kana = {"": "アイウエオ", "k": "カキクケコ", "s": "サシスセソ", "t": "タチツテト",
            "n": "ナニヌネノ", "h": "ハヒフヘホ", "m": "マミムメモ", "y": "ヤ ユ ヨ",
            "r": "ラリルレロ", "w": "ワ   ヲ", "g": "ガギグゲゴ", "z": "ザジズゼゾ",
            "d": "ダヂヅデド", "b": "バビブベボ", "p": "パピプペポ"}
    for consonant, vowels in rows.items():
        for k, v in zip(kana[consonant], vowels):
            if k != " ":
                ROMAJI[k] = consonant + v
    ROMAJI.update({"シ": "shi", "チ": "chi", "ツ": "tsu", "フ": "fu", "ジ": "ji", "ヂ": "ji",
                   "ヅ": "zu", "ヲ": "o", "ン": "n"})


romaji_table()


def romanize(reading):
    """Hepburn with macrons for long vowels ("コウタ" -> "Kōta"); None when
    the reading holds kana the table lacks."""
    out = ""
    macron = {"a": "ā", "i": "ī", "u": "ū", "e": "ē", "o": "ō"}
    for k in reading:
        if k == "ー" and out and out[-1] in macron:
            out = out[:-1] + macron[out[-1]]
        elif k in ("ウ", "オ") and out and out[-1] == "o":
            out = out[:-1] + "ō"
        elif k == "ウ" and out and out[-1] == "u":
            out = out[:-1] + "ū"
        elif k in ROMAJI:
            out += ROMAJI[k]
        else:
            return None
    if not any(ord(c) > 0x7F for c in out):
        return None
    return out.capitalize()


class Words:
    def __init__(self):
        ipadic = read_ipadic()
        self.ja = [s for s, _ in ipadic if held_out(s)]
        self.kana = sorted({"".join(HALF_WIDTH.get(c, "?") for c in r)
                            for _, r in ipadic if held_out(r)})
        self.kana = [k for k in self.kana if "?" not in k]
        self.short_kana = [k for k in self.kana if len(k) == 2]
        self.ko = [w for w in read_korean() if held_out(w)]
        self.short_ko = [w for w in self.ko if len(w) <= 4]
        romanized = sorted({romanize(r) for _, r in ipadic} - {None})
        self.latin = read_french() + romanized


def pick_words(rng, words, count, joiner):
    return joiner.join(rng.choice(words) for _ in range(count))


def language_text(rng, words, kind, role):
    """A title, artist, genre or sound name of chart class `kind`."""
    if kind in ("sjis", "utf8-ja"):
        text = pick_words(rng, words.ja, rng.randint(1, 3), rng.choice(["", "", "の", " "]))
        if rng.random() < 0.1:
            text += rng.choice(words.kana)
    elif kind == "sjis-kana":
        if role == "title" and rng.random() < 0.15:
            return rng.choice(words.short_kana)
        text = pick_words(rng, words.kana, rng.randint(1, 2), rng.choice(["", " ", "･"]))
    elif kind in ("cp949", "utf8-ko"):
        text = pick_words(rng, words.ko, rng.randint(1, 3), " ")
    else:
        text = pick_words(rng, words.latin, rng.randint(1, 2), " ")
        if role == "artist":
            text += rng.choice(ROMAJI_SUFFIXES)
    if role == "title":
        if kind in ("sjis", "utf8-ja", "cp949", "utf8-ko") and rng.random() < 0.25:
            symbol = rng.choice(SYMBOLS)
            text = symbol + text + symbol if rng.random() < 0.5 else text + " " + symbol
        if rng.random() < 0.3:
            text = rng.choice(ASCII_WORDS) + " " + text
        if rng.random() < 0.3:
            text += f" [{rng.choice(DIFFICULTIES)}]"
    return text


def ascii_data(rng):
    lines = []
    for measure in range(rng.randint(8, 40)):
        for channel in rng.sample(["01", "11", "12", "13", "14", "15", "16", "18", "19"], 3):
            pairs = rng.choice([4, 8, 16])
            body = "".join(rng.choice(["00", "00", "01", "02", "0A", "1F"]) for _ in range(pairs))
            lines.append(f"#{measure:03d}{channel}:{body}")
    return lines


def full_width(text):
    return "".join(chr(ord(c) + 0xFEE0) if "!" <= c <= "~" else c for c in text)


def short_title(rng, words, kind):
    """The title, artist and genre of an event chart of class `kind`."""
    artist, genre = rng.choice(ASCII_ARTISTS), rng.choice(ASCII_GENRES)
    if kind == "cp949-word":
        title = rng.choice(words.short_ko)
    elif kind == "cp949-short":
        title = pick_words(rng, words.ko, rng.randint(2, 3), " ")
        if rng.random() < 0.2:
            artist = rng.choice(words.ko)
        elif rng.random() < 0.1:
            genre = rng.choice(words.ko)
    elif kind == "sjis-kana-word":
        title = rng.choice(words.kana)
    else:
        title = pick_words(rng, words.kana, 2, rng.choice([" ", "･", ""]))
    if rng.random() < 0.3:
        title += f" [{rng.choice(DIFFICULTIES)}]"
    elif rng.random() < 0.1:
        title = rng.choice(ASCII_WORDS) + " " + title
    return title, artist, genre


def mixed_text(rng, words):
    """Kanji, full-width letters and half-width katakana in one text."""
    parts = [rng.choice(words.ja), full_width(rng.choice(ASCII_WORDS + DIFFICULTIES)),
             rng.choice(words.kana)]
    rng.shuffle(parts)
    return rng.choice(["", " "]).join(parts[:rng.randint(2, 3)])


def chart(rng, words, kind):
    """The header lines and the data lines of one chart."""
    if kind in SHORT_TITLES:
        title, artist, genre = short_title(rng, words, kind)
        header = ["", "*---------------------- HEADER FIELD", "", "#PLAYER 1", f"#GENRE {genre}",
                  f"#TITLE {title}", f"#ARTIST {artist}", f"#BPM {rng.randint(80, 220)}",
                  f"#PLAYLEVEL {rng.randint(1, 12)}", f"#RANK {rng.randint(0, 3)}", ""]
        for i in range(1, rng.randint(8, 60)):
            header.append(f"#WAV{i:02X} {rng.choice(SOUNDS)}{i:03d}.wav")
        header += ["", "*---------------------- MAIN DATA FIELD", ""]
        return header, ascii_data(rng)
    if kind == "sjis-mixed":
        fields = [mixed_text(rng, words), rng.choice(ASCII_ARTISTS), rng.choice(ASCII_GENRES)]
        if rng.random() < 0.5:
            # Across the fields: each kind in a field of its own.
            fields = [rng.choice(words.ja), rng.choice(words.kana),
                      full_width(rng.choice(ASCII_GENRES))]
            rng.shuffle(fields)
        title, artist, genre = fields
        header = ["#PLAYER 1", f"#GENRE {genre}", f"#TITLE {title}", f"#ARTIST {artist}",
                  f"#PLAYLEVEL {rng.randint(1, 12)}"]
        for i in range(1, rng.randint(8, 30)):
            header.append(f"#WAV{i:02X} {rng.choice(SOUNDS)}{i:03d}.wav")
        return header, ascii_data(rng)
    # How much of the header is in the chart's language: some charts hold
    # nothing but their title, others name their sounds in it too.
    amount = rng.choice(["title", "title", "fields", "fields", "sounds"])
    title = language_text(rng, words, kind, "title")
    in_language = amount != "title"
    artist = (language_text(rng, words, kind, "artist")
              if in_language and rng.random() < 0.7 else rng.choice(ASCII_ARTISTS))
    genre = (language_text(rng, words, kind, "genre")
             if in_language and rng.random() < 0.4 else rng.choice(ASCII_GENRES))
    header = ["", "*---------------------- HEADER FIELD", "", "#PLAYER 1", f"#GENRE {genre}",
              f"#TITLE {title}", f"#ARTIST {artist}", f"#BPM {rng.randint(80, 220)}",
              f"#PLAYLEVEL {rng.randint(1, 12)}", f"#RANK {rng.randint(0, 3)}",
              f"#TOTAL {rng.randint(150, 400)}", "", "#STAGEFILE stage.bmp", ""]
    rng.shuffle(header[4:7])
    for i in range(1, rng.randint(8, 60)):
        if amount == "sounds" and rng.random() < 0.4:
            name = language_text(rng, words, kind, "sound") + f"_{i:02d}"
        else:
            name = f"{rng.choice(SOUNDS)}{i:03d}"
        header.append(f"#WAV{i:02X} {name}.wav")
    header += ["", "*---------------------- MAIN DATA FIELD", ""]
    return header, ascii_data(rng)


def charts(per_class, seed):
    words = Words()
    for kind in CLASSES:
        rng = random.Random(f"{seed}-{kind}")
        for n in range(per_class):
            header, data = chart(rng, words, kind)
            yield kind, n, header, data


def encode(lines, kind):
    return "".join(line + "\r\n" for line in lines).encode(ENCODING[kind])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("out", nargs="?", type=pathlib.Path)
    parser.add_argument("--sample", type=pathlib.Path)
    parser.add_argument("--per-class", type=int, default=5000)
    parser.add_argument("--seed", default="1")
    args = parser.parse_args()
    if (args.out is None) == (args.sample is None):
        parser.error("give OUT or --sample FILE")
    if args.sample:
        with open(args.sample, "wb") as sample:
            for kind, n, header, _ in charts(args.per_class, args.seed):
                kept = [line for line in header if not line.isascii() or line.startswith(KEYS)]
                sample.write(f"%% {kind} {n}\n".encode("ascii") + encode(kept, kind))
        return 0
    for kind in CLASSES:
        (args.out / kind).mkdir(parents=True, exist_ok=True)
    for kind, n, header, data in charts(args.per_class, args.seed):
        (args.out / kind / f"{n}.bms").write_bytes(encode(header + data, kind))
    return 0


if __name__ == "__main__":
    sys.exit(main())
