// The chart header reader, three ways over the same chart bytes: one read of
// the whole chart, short reads that never cross a chosen cut, and a plain
// line-by-line reading of the header rules. All three must agree: the reader
// may not depend on how its reads are cut, nor on where its chunks end.
//
// Input: bytes 0-1 the cut (little-endian; scaled up for grown charts, 0 for
// none), bytes 2-3 the longest short read less one, byte 4 how much to grow
// the chart by (kGrowFrom), bytes 5 and 6 where the repeated piece starts and its
// length less one; the chart is the rest. Growing repeats a piece of the chart
// right after itself, so that lines longer than the reader's 64 KiB chunk are
// reached from small inputs.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "charts/chart_header.h"
#include "fuzz_support.h"
#include "text/code_page.h"
#include "text/cp932_codec.h"
#include "text/korean_check.h"
#include "text/line_reader.h"
#include "text/utf8_check.h"

namespace {

using korvel::ChartHeader;
using korvel::Text;
using korvel::TextView;
using korvel::fuzz::Check;
using korvel::fuzz::Shown;

constexpr std::size_t kControlBytes = 7;
// Byte 4 from this value up grows the chart by 20 KiB per step above it, up to
// 160 KiB: past the first chunk and past a buffer grown once. Below it, the
// chart stays as small and quick as the input.
constexpr unsigned kGrowFrom = 0xF8;
constexpr std::size_t kGrowStep = 20 * 1024;
// The longest key line the reader holds (from its first byte that is no
// blank).
constexpr std::size_t kLongestLine = 64 * 1024;

// Hands out `bytes` in reads of at most `longest` bytes, none crossing `cut`.
class ChoppedSource : public korvel::ByteSource {
public:
    ChoppedSource(TextView bytes, std::size_t cut, std::size_t longest)
        : m_bytes(bytes), m_cut(cut), m_longest(longest) {}

    std::size_t Read(char* buffer, std::size_t size) override {
        std::size_t count = std::min({size, m_longest, m_bytes.size() - m_pos});
        if (m_pos < m_cut) {
            count = std::min(count, m_cut - m_pos);
        }
        std::memcpy(buffer, m_bytes.data() + m_pos, count);
        m_pos += count;
        return count;
    }

private:
    TextView m_bytes;
    std::size_t m_pos = 0;
    std::size_t m_cut;
    std::size_t m_longest;
};

// The field whose key begins `line`, letter case ignored, or kFieldCount.
int PlainKey(TextView line) {
    for (int field = 0; field < ChartHeader::kFieldCount; ++field) {
        const TextView key = ChartHeader::kKeys[static_cast<std::size_t>(field)];
        if (line.size() < key.size()) {
            continue;
        }
        bool same = true;
        for (std::size_t i = 0; i < key.size() && same; ++i) {
            char c = line[i];
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            }
            same = c == key[i];
        }
        if (same) {
            return field;
        }
    }
    return ChartHeader::kFieldCount;
}

// Whether `bytes`, a lead byte and what follows it, begin a UTF-8 sequence:
// some continuation bytes would complete them into a valid one. Told from
// the range of code points they could still stand for.
bool BeginsUtf8Sequence(TextView bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    const std::size_t extra = lead >= 0xC2 && lead <= 0xDF   ? 1
                              : lead >= 0xE0 && lead <= 0xEF ? 2
                              : lead >= 0xF0 && lead <= 0xF4 ? 3
                                                             : 0;
    if (extra == 0 || bytes.size() > extra + 1) {
        return false;
    }
    std::uint32_t low = lead & (extra == 1 ? 0x1Fu : extra == 2 ? 0x0Fu : 0x07u);
    std::uint32_t high = low;
    for (std::size_t i = 1; i <= extra; ++i) {
        if (i < bytes.size()) {
            const auto next = static_cast<unsigned char>(bytes[i]);
            if ((next & 0xC0u) != 0x80u) {
                return false;
            }
            low = low << 6 | (next & 0x3Fu);
            high = high << 6 | (next & 0x3Fu);
        } else {
            low = low << 6;
            high = high << 6 | 0x3Fu;
        }
    }
    const std::uint32_t minimum = extra == 1 ? 0x80u : extra == 2 ? 0x800u : 0x10000u;
    return high >= minimum && low <= 0x10FFFF && !(low >= 0xD800 && high <= 0xDFFF);
}

// `text` as valid UTF-8: each maximal part of a sequence that is none (the
// longest start of a sequence, else one byte) becomes U+FFFD.
std::string LossyUtf8(TextView text) {
    std::string valid;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            valid += text[pos++];
            continue;
        }
        std::size_t begun = 0;
        for (std::size_t k = 1; k <= 4 && pos + k <= text.size(); ++k) {
            if (!BeginsUtf8Sequence(text.substr(pos, k))) {
                break;
            }
            begun = k;
        }
        if (begun > 0 && korvel::fuzz::IsValidUtf8(text.substr(pos, begun))) {
            valid.append(text.substr(pos, begun));
        } else {
            valid += "\xEF\xBF\xBD";
        }
        pos += std::max<std::size_t>(begun, 1);
    }
    return valid;
}

// `value` cut to its first kLongestValue bytes: at the last character start
// that leaves no more, moved back before a reference "&#digits" it would
// split.
Text CutValue(Text value) {
    if (value.size() <= korvel::kLongestValue) {
        return value;
    }
    std::size_t end = 0;
    for (const std::size_t start : korvel::fuzz::CharStarts(value)) {
        if (start <= korvel::kLongestValue) {
            end = start;
        }
    }
    const std::size_t amp = value.substr(0, end).rfind('&');
    if (amp != Text::npos && amp + 1 < value.size() && value[amp + 1] == '#') {
        bool digits = true;
        for (std::size_t i = amp + 2; i < end; ++i) {
            digits = digits && value[i] >= '0' && value[i] <= '9';
        }
        if (digits) {
            end = amp;
        }
    }
    value.resize(end);
    return value;
}

// The header rules applied to the whole chart at once: the content ends at
// the first 0x1A; it is UTF-8 when it begins with the byte-order mark, or is
// valid UTF-8 holding a byte above 0x7F that is not only what half-width
// katakana look like, else Korean when the Korean check of the whole content
// says so, and each line is then converted;
// lines split at LF, a CR before the LF dropped; after leading whitespace a
// key (a line longer than 64 KiB from there keeps its first 64 KiB); trimmed
// on the right, the value follows the first blank (0x20) at a character start,
// trimmed on the left, as it stands, cut to its first kLongestValue bytes
// (CutValue); the last such line of a key wins.
ChartHeader ReadPlainly(TextView chart) {
    TextView content = chart.substr(0, chart.find('\x1A'));
    const bool bom = content.substr(0, 3) == "\xEF\xBB\xBF";
    korvel::Utf8Check utf8_check;
    utf8_check.Feed(content.data(), content.size());
    const bool utf8 =
        bom || (korvel::fuzz::IsValidUtf8(content) && korvel::fuzz::HasHighByte(content) &&
                !utf8_check.KanaLookalikesOnly());
    korvel::KoreanCheck korean_check;
    korean_check.Feed(content.data(), content.size());
    const bool korean = !utf8 && korean_check.IsKorean();
    if (bom) {
        content.remove_prefix(3);
    }
    ChartHeader header;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        const bool ended = end != TextView::npos;
        if (!ended) {
            end = content.size();
        }
        TextView line = content.substr(start, end - start);
        start = end + 1;
        if (ended && !line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        Text text(korvel::fuzz::RefTrimLeft(line));
        text.resize(std::min<std::size_t>(text.size(), kLongestLine));
        if (utf8 && korvel::fuzz::HasHighByte(text)) {
            text = korvel::cp932::FromUtf8(LossyUtf8(text)).value_or(Text());
        } else if (korean && korvel::fuzz::HasHighByte(text)) {
            text = korvel::cp932::FromCodePage(korvel::cp932::CodePage::kCp949, text).text;
        }
        const int field = PlainKey(text);
        if (field == ChartHeader::kFieldCount) {
            continue;
        }
        const TextView trimmed = korvel::fuzz::RefTrimRight(text);
        const std::ptrdiff_t blank = korvel::fuzz::RefFindChar(trimmed, ' ');
        if (blank < 0) {
            continue;
        }
        const auto index = static_cast<std::size_t>(field);
        header.values[index] = CutValue(
            Text(korvel::fuzz::RefTrimLeft(trimmed.substr(static_cast<std::size_t>(blank) + 1))));
        header.found[index] = true;
    }
    header.encoding = utf8     ? ChartHeader::Encoding::kUtf8
                      : korean ? ChartHeader::Encoding::kCp949
                               : ChartHeader::Encoding::kShiftJis;
    return header;
}

// `model`: `expected` is ReadPlainly's, its values CP932 texts.
void CheckSame(const ChartHeader& expected, const ChartHeader& actual, const char* what,
               TextView chart, bool model = false) {
    for (std::size_t i = 0; i < ChartHeader::kFieldCount; ++i) {
        const TextView chart_start = chart.substr(0, 512);
        // The model (ReadPlainly) gives the CP932 text, which a converted
        // chart holds in UTF-8: its text is what the page writes.
        const Text text = model ? korvel::ValueText(actual, i) : actual.values[i];
        Check(expected.found[i] == actual.found[i] && expected.values[i] == text, what,
              {Shown{"key", ChartHeader::kKeys[i]},
               Shown{"expected", expected.found[i] ? TextView(expected.values[i]) : "(none)"},
               Shown{"actual", actual.found[i] ? TextView(text) : "(none)"},
               Shown{"chart start", chart_start}});
    }
    Check(expected.encoding == actual.encoding, what, {Shown{"key", "(the encoding)"}});
}

std::size_t Little16(const std::uint8_t* bytes) {
    return static_cast<std::size_t>(bytes[0]) | static_cast<std::size_t>(bytes[1]) << 8;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint8_t control[kControlBytes] = {};
    const std::size_t control_size = std::min(size, kControlBytes);
    std::memcpy(control, data, control_size);
    const TextView body(reinterpret_cast<const char*>(data) + control_size, size - control_size);

    Text chart(body);
    const std::size_t grow =
        control[4] >= kGrowFrom ? (control[4] - kGrowFrom + 1u) * kGrowStep : 0;
    if (grow > 0 && !body.empty()) {
        const std::size_t at = control[5] % body.size();
        const std::size_t length = std::min<std::size_t>(control[6] + 1u, body.size() - at);
        const TextView piece = body.substr(at, length);
        Text filler;
        filler.reserve(grow + piece.size());
        while (filler.size() < grow) {
            filler.append(piece);
        }
        chart.insert(at + length, filler);
    }
    const std::size_t cut = Little16(control) * (1 + chart.size() / 65536);
    const std::size_t longest = Little16(control + 2) + 1;

    korvel::MemorySource whole(chart);
    const ChartHeader at_once = korvel::ReadChartHeader(whole);

    ChoppedSource chopped(chart, cut, longest);
    const ChartHeader in_pieces = korvel::ReadChartHeader(chopped);
    CheckSame(at_once, in_pieces, "short reads give another header than one read", chart);

    CheckSame(ReadPlainly(chart), at_once, "the header differs from the plain line-by-line rules",
              chart, true);
    return 0;
}
