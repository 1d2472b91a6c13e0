#include "charts/chart_header.h"

#include <string>

#include "text/code_page.h"
#include "text/cp932_codec.h"
#include "text/line_reader.h"

namespace korvel {

namespace {

// The longest key ("#PLAYLEVEL") bounds how much of a line is upper-cased.
constexpr std::size_t kLongestKey = 10;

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

// Sets `field` of `header` from `line` (trimmed on the left, its key
// matched), where the line holds a value.
void SetFromLine(ChartHeader& header, int field, TextView line) {
    const TextView trimmed = TrimRight(line);
    const Pos blank = FindChar(trimmed, ' ');
    if (blank == kNotFound) {
        return;
    }
    const auto index = static_cast<std::size_t>(field);
    header.values[index] = Text(TrimLeft(trimmed.substr(static_cast<std::size_t>(blank) + 1)));
    header.found[index] = true;
}

bool HasHighByte(TextView line) {
    for (const char byte : line) {
        if (static_cast<unsigned char>(byte) >= 0x80) {
            return true;
        }
    }
    return false;
}

}  // namespace

ChartHeader ReadChartHeader(ByteSource& source) {
    TextLineReader::Options options;
    options.may_want = MaySetAField;
    options.key_letters = KeyLetters();
    options.detect_utf8 = true;
    options.detect_korean = true;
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
        const int field = MatchKey(line);
        if (field == ChartHeader::kFieldCount) {
            continue;
        }
        SetFromLine(as_sjis, field, line);
        const bool high = HasHighByte(line);
        if (reader.MayBeUtf8()) {
            SetFromLine(as_utf8, field, high ? cp932::FromNativeName(line) : Text(line));
        }
        if (reader.MayBeKorean()) {
            // A blank or line end is never the second byte of a CP949
            // character, so the line is cut where its text is.
            SetFromLine(
                as_korean, field,
                high ? cp932::FromCodePage(cp932::CodePage::kCp949, line).text : Text(line));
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
