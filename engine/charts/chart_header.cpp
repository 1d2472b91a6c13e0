#include "charts/chart_header.h"

#include <optional>
#include <string>
#include <utility>

#include "charts/chart_body.h"
#include "text/code_page.h"
#include "text/cp932_codec.h"
#include "text/line_reader.h"

namespace korvel {

namespace {

// The longest key ("#PLAYLEVEL") bounds how much of a line is upper-cased.
constexpr std::size_t kLongestKey = 10;

// A key line is held up to this long: room for the key, blanks and a value
// well past kLongestValue in any encoding, where a line of gigabytes would
// otherwise be held whole.
constexpr std::size_t kLongestLine = std::size_t{64} * 1024;

// Every key is "#" and one of the letters G, T, P, A: the note lines that make
// up most of a chart ("#00111:...") are passed over before any copy is made.
bool MayHoldKey(TextView line) {
    if (line.size() < 2 || line[0] != '#') {
        return false;
    }
    switch (line[1]) {
        case 'G':
        case 'g':
        case 'T':
        case 't':
        case 'P':
        case 'p':
        case 'A':
        case 'a':
            return true;
        default:
            return false;
    }
}

// The field whose key begins `line`, or kFieldCount. No key begins another,
// so at most one matches.
int MatchKey(TextView line) {
    if (!MayHoldKey(line)) {
        return ChartHeader::kFieldCount;
    }
    const Text upper = ToUpper(line.substr(0, kLongestKey));
    for (int field = 0; field < ChartHeader::kFieldCount; ++field) {
        const TextView key = ChartHeader::kKeys[static_cast<std::size_t>(field)];
        if (TextView(upper).substr(0, key.size()) == key) {
            return field;
        }
    }
    return ChartHeader::kFieldCount;
}

// The letters after the "#" of the keys, in both cases: "GTPAgtpa".
const char* KeyLetters() {
    static const std::string letters = [] {
        std::string both;
        for (const TextView key : ChartHeader::kKeys) {
            both += key[1];
            both += static_cast<char>(key[1] - 'A' + 'a');
        }
        return both;
    }();
    return letters.c_str();
}

bool MaySetAField(TextView line_start) {
    return MatchKey(line_start) != ChartHeader::kFieldCount;
}

// Every line the body reader may want begins with "#".
bool MayFeedTheBody(TextView line_start) {
    return !line_start.empty() && line_start[0] == '#';
}

// How long the part of `value` kept is: at most kLongestValue bytes, ending
// at a character boundary and not inside a reference, which stands for one
// character.
std::size_t KeptLength(TextView value) {
    std::size_t end = 0;
    for (;;) {
        const std::size_t next = end + CharLength(value, end);
        if (next > kLongestValue) {
            break;
        }
        end = next;
    }
    const std::size_t amp = value.rfind('&', end);
    if (amp != TextView::npos && amp + 1 < value.size() && value[amp + 1] == '#' &&
        value.find_first_not_of("0123456789", amp + 2) >= end) {
        return amp;
    }
    return end;
}

// Sets `field` of `header` from `line` (trimmed on the left, its key
// matched), where the line holds a value; `line_cut` where the line reader
// gave only its first part.
void SetFromLine(ChartHeader& header, int field, TextView line, bool line_cut) {
    const TextView trimmed = TrimRight(line);
    const Pos blank = FindChar(trimmed, ' ');
    if (blank == kNotFound) {
        return;
    }
    const auto index = static_cast<std::size_t>(field);
    TextView value = TrimLeft(trimmed.substr(static_cast<std::size_t>(blank) + 1));
    const bool cut = line_cut || value.size() > kLongestValue;
    if (value.size() > kLongestValue) {
        value = value.substr(0, KeptLength(value));
    }
    header.values[index] = Text(value);
    header.found[index] = true;
    header.cut[index] = cut;
}

// `line`, a line of a chart read as UTF-8, made valid UTF-8: where it is
// none (a chart marked as UTF-8 may hold anything), each maximal part of a
// sequence that is none becomes U+FFFD, as a browser reads it.
std::string RepairedUtf8(TextView line) {
    static constexpr TextView kReplacement = "\xEF\xBF\xBD";
    std::string valid;
    valid.reserve(line.size() + 16);
    std::size_t at = 0;
    while (at < line.size()) {
        const auto lead = static_cast<unsigned char>(line[at]);
        if (lead < 0x80) {
            valid += line[at++];
            continue;
        }
        // The continuation bytes `lead` needs, and the range of the first.
        std::size_t needed = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            needed = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            needed = 2;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            needed = 3;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        }
        std::size_t end = at + 1;
        while (end <= at + needed && end < line.size()) {
            const auto next = static_cast<unsigned char>(line[end]);
            if (next < low || next > high) {
                break;
            }
            low = 0x80;
            high = 0xBF;
            ++end;
        }
        if (needed > 0 && end == at + needed + 1) {
            valid.append(line.substr(at, end - at));
        } else {
            valid.append(kReplacement);
        }
        at = end;
    }
    return valid;
}

// The CP932 text of a line of a chart read as UTF-8 (see RepairedUtf8).
Text FromUtf8Line(TextView line) {
    return cp932::FromUtf8Literal(RepairedUtf8(line));
}

// `text` (valid UTF-8) without the blanks at its end. No byte of a multi-byte
// sequence is a blank, so bytes are looked at one by one.
std::string_view TrimUtf8Right(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && IsBlankByte(static_cast<unsigned char>(text[end - 1]))) {
        --end;
    }
    return text.substr(0, end);
}

// How long the part of UTF-8 `value` kept is: as long as the characters of
// its CP932 text that KeptLength keeps. Its CP932 text is the concatenation
// of its characters' texts, and KeptLength cuts between two of them.
std::size_t KeptUtf8Length(std::string_view value) {
    // No character's CP932 text is longer than 3.5 times its UTF-8 form
    // ("&#2047;" for two bytes), so a value this short is never cut.
    if (value.size() * 7 / 2 <= kLongestValue) {
        return value.size();
    }
    const Text text = cp932::FromUtf8Literal(value);
    if (text.size() <= kLongestValue) {
        return value.size();
    }
    const std::size_t kept = KeptLength(text);
    std::size_t text_length = 0;
    std::size_t at = 0;
    while (at < value.size()) {
        std::size_t end = at + 1;
        while (end < value.size() && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80) {
            ++end;
        }
        text_length += cp932::FromUtf8Literal(value.substr(at, end - at)).size();
        if (text_length > kept) {
            break;
        }
        at = end;
    }
    return at;
}

// SetFromLine for a line of a chart converted into UTF-8 (valid UTF-8): the
// same value, blanks and cut as SetFromLine finds in the line's CP932 text,
// held in UTF-8. The CP932 text of a character is an ASCII blank only where
// the character is that blank, so both find the blanks at the same places.
void SetFromUtf8Line(ChartHeader& header, int field, std::string_view line, bool line_cut) {
    const std::string_view trimmed = TrimUtf8Right(line);
    const std::size_t blank = trimmed.find(' ');
    if (blank == std::string_view::npos) {
        return;
    }
    const auto index = static_cast<std::size_t>(field);
    std::string_view value = TrimLeft(trimmed.substr(blank + 1));
    const std::size_t kept = KeptUtf8Length(value);
    header.values[index] = Text(value.substr(0, kept));
    header.found[index] = true;
    header.cut[index] = line_cut || kept < value.size();
}

bool HasHighByte(TextView line) {
    for (const char byte : line) {
        if (static_cast<unsigned char>(byte) >= 0x80) {
            return true;
        }
    }
    return false;
}

ChartHeader ReadHeader(ByteSource& source, ChartBodyReader* body) {
    TextLineReader::Options options;
    // Without a body to feed, the note lines are passed over unseen.
    options.may_want = body != nullptr ? MayFeedTheBody : MaySetAField;
    options.key_letters = body != nullptr ? nullptr : KeyLetters();
    options.detect_utf8 = true;
    options.detect_korean = true;
    options.longest_line = kLongestLine;
    TextLineReader reader(source, options);

    // The chart's encoding is known only at its end, so a key line is read
    // in each encoding still open. Lines without a high byte read the same
    // every way and are not converted; a Shift_JIS chart is ruled out as
    // UTF-8 and Korean at its first Japanese words.
    ChartHeader as_sjis;
    ChartHeader as_utf8;
    ChartHeader as_korean;
    TextView raw;
    while (reader.Next(raw)) {
        const TextView line = TrimLeft(raw);
        if (body != nullptr) {
            body->Feed(line);
        }
        const int field = MatchKey(line);
        if (field == ChartHeader::kFieldCount) {
            continue;
        }
        const bool cut = reader.LineWasCut();
        SetFromLine(as_sjis, field, line, cut);
        const bool high = HasHighByte(line);
        if (reader.MayBeUtf8()) {
            SetFromUtf8Line(as_utf8, field, high ? RepairedUtf8(line) : std::string(line), cut);
        }
        if (reader.MayBeKorean()) {
            // A blank or line end is never the second byte of a CP949
            // character, so the line is cut where its text is.
            SetFromUtf8Line(
                as_korean, field,
                high ? cp932::Utf8FromCodePage(cp932::CodePage::kCp949, line) : std::string(line),
                cut);
        }
    }
    if (reader.IsUtf8()) {
        as_utf8.encoding = ChartHeader::Encoding::kUtf8;
        return as_utf8;
    }
    if (reader.IsKorean()) {
        as_korean.encoding = ChartHeader::Encoding::kCp949;
        return as_korean;
    }
    return as_sjis;
}

}  // namespace

ChartHeader ReadChartHeader(ByteSource& source) {
    return ReadHeader(source, nullptr);
}

ChartHeader ReadChartHeader(ByteSource& source, ChartBodyReader& body) {
    return ReadHeader(source, &body);
}

Text ChartText(TextView raw, ChartHeader::Encoding encoding) {
    Text text;
    if (encoding == ChartHeader::Encoding::kUtf8 && HasHighByte(raw)) {
        text = FromUtf8Line(raw);
    } else if (encoding == ChartHeader::Encoding::kCp949 && HasHighByte(raw)) {
        text = cp932::FromCodePage(cp932::CodePage::kCp949, raw).text;
    } else {
        text = Text(raw);
    }
    text.resize(TrimRight(text).size());
    if (text.size() > kLongestValue) {
        text.resize(KeptLength(text));
    }
    return text;
}

Text ValueText(const ChartHeader& header, std::size_t field) {
    const Text& value = header.values[field];
    if (header.encoding == ChartHeader::Encoding::kShiftJis) {
        return value;
    }
    // Held values are valid UTF-8; anything else (a value set by hand) is
    // read as a UTF-8 chart's line is.
    if (std::optional<Text> text = cp932::FromUtf8(value)) {
        return std::move(*text);
    }
    return FromUtf8Line(value);
}

TextView EncodingName(ChartHeader::Encoding encoding) {
    switch (encoding) {
        case ChartHeader::Encoding::kUtf8:
            return "UTF-8";
        case ChartHeader::Encoding::kCp949:
            return "CP949";
        case ChartHeader::Encoding::kShiftJis:
            break;
    }
    return "Shift_JIS";
}

std::vector<TextView> MissingKeys(const ChartHeader& header) {
    std::vector<TextView> keys;
    for (std::size_t field = 0; field < ChartHeader::kFieldCount; ++field) {
        if (!header.found[field]) {
            keys.push_back(ChartHeader::kKeys[field]);
        }
    }
    return keys;
}

}  // namespace korvel
