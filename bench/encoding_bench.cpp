// How well a chart's encoding is told, on charts of known encoding
// (generate_labelled_charts.py), beside two detectors that are no part of the
// program: ICU's charset detector and uchardet, on the same bytes.
//
//   encoding_bench DIR [--show N]
//
// DIR holds one folder per class (sjis, sjis-kana, cp949, utf8-ja, utf8-ko,
// utf8-latin) of charts. Prints for each detector the confusion table (class
// against the encoding told) with the errors per class; then how the UTF-8
// rule fares on the charts that look like UTF-8 by accident, with and without
// the rule for half-width katakana; then up to N (default 10) charts per class
// that the header reader still reads wrong, with their key lines as read.
#include <uchardet.h>
#include <unicode/ucsdet.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "charts/chart_header.h"
#include "text/cp932_codec.h"
#include "text/line_reader.h"
#include "text/utf8_check.h"

namespace {

using korvel::ChartHeader;

// The values index both kToldNames and the columns of every Table, so a new encoding goes before
// kToldCount, with its name at the same place in kToldNames.
enum Told { kShiftJis, kCp949, kUtf8, kOther, kToldCount };
constexpr std::array<const char*, kToldCount> kToldNames = {"Shift_JIS", "CP949", "UTF-8", "other"};

// One row of the tables: a folder below DIR and the encoding that counts as right for every chart
// in it.
struct Class {
    const char* folder;
    Told truth;
};
// The order here is the row order of every Table. All eleven folders have to exist under DIR:
// directory_iterator throws on a missing one and nothing here catches it. An empty folder is fine
// and gives a row of zeros.
constexpr std::array<Class, 11> kClasses = {{{"sjis", kShiftJis},
                                             {"sjis-kana", kShiftJis},
                                             {"cp949", kCp949},
                                             {"utf8-ja", kUtf8},
                                             {"utf8-ko", kUtf8},
                                             {"utf8-latin", kUtf8},
                                             {"cp949-word", kCp949},
                                             {"cp949-short", kCp949},
                                             {"sjis-kana-word", kShiftJis},
                                             {"sjis-kana-short", kShiftJis},
                                             {"sjis-mixed", kShiftJis}}};

struct Chart {
    std::string path;
    std::string bytes;
};

// Holds a whole class in memory at once, bytes and all, so that each detector is given the same
// bytes without reading the file again.
std::vector<Chart> ReadClass(const std::filesystem::path& folder) {
    std::vector<Chart> charts;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        charts.push_back({entry.path().string(), std::string(std::istreambuf_iterator<char>(in),
                                                             std::istreambuf_iterator<char>())});
    }
    // A directory is listed in no set order; sorting by path makes the first N wrong charts shown
    // the same from run to run.
    std::sort(charts.begin(), charts.end(),
              [](const Chart& a, const Chart& b) { return a.path < b.path; });
    return charts;
}

ChartHeader ReadHeader(const std::string& bytes) {
    korvel::MemorySource source(bytes);
    return korvel::ReadChartHeader(source);
}

// Gives only the three encodings the header reader can name, so in its own table the "other"
// column stays 0.
Told Ours(const std::string& bytes) {
    switch (ReadHeader(bytes).encoding) {
        case ChartHeader::Encoding::kUtf8:
            return kUtf8;
        case ChartHeader::Encoding::kCp949:
            return kCp949;
        case ChartHeader::Encoding::kShiftJis:
            break;
    }
    return kShiftJis;
}

// Brings the names of both libraries to one spelling before comparing, so ICU's "Shift_JIS" and
// uchardet's "SHIFT_JIS" land in the same column. EUC-KR counts as CP949, which extends it.
// Whatever else is named, plain ASCII or an empty name included, becomes kOther, and that is wrong
// for every class.
Told FromName(std::string name) {
    // toupper is defined only for unsigned char values and EOF, hence the unsigned parameter.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (name == "SHIFT_JIS") {
        return kShiftJis;
    }
    if (name == "EUC-KR" || name == "UHC" || name == "CP949") {
        return kCp949;
    }
    if (name == "UTF-8") {
        return kUtf8;
    }
    return kOther;
}

// Owns one ICU detector, opened once and used for all charts. Copying is deleted because two
// owners would close the same detector.
class Icu {
public:
    Icu() : m_detector(ucsdet_open(&m_status)) {}
    ~Icu() { ucsdet_close(m_detector); }
    Icu(const Icu&) = delete;
    Icu& operator=(const Icu&) = delete;

    Told operator()(const std::string& bytes) {
        UErrorCode status = U_ZERO_ERROR;
        // ICU keeps a pointer to the text instead of copying it, so `bytes` has to outlive the
        // detection below. The match belongs to the detector and holds only until the next text is
        // set.
        ucsdet_setText(m_detector, bytes.data(), static_cast<std::int32_t>(bytes.size()), &status);
        const UCharsetMatch* match = ucsdet_detect(m_detector, &status);
        if (U_FAILURE(status) || match == nullptr) {
            return kOther;
        }
        return FromName(ucsdet_getName(match, &status));
    }

private:
    // Must stay declared before m_detector: members are initialised in this order, and ucsdet_open
    // needs a status already set to U_ZERO_ERROR, since ICU calls return at once on a failed one.
    UErrorCode m_status = U_ZERO_ERROR;
    UCharsetDetector* m_detector;
};

class Uchardet {
public:
    Uchardet() : m_detector(uchardet_new()) {}
    ~Uchardet() { uchardet_delete(m_detector); }
    Uchardet(const Uchardet&) = delete;
    Uchardet& operator=(const Uchardet&) = delete;

    Told operator()(const std::string& bytes) {
        // The detector gathers evidence over calls, so without the reset a chart would be judged
        // together with those before it. The name is asked for only after uchardet_data_end, which
        // settles the result.
        uchardet_reset(m_detector);
        uchardet_handle_data(m_detector, bytes.data(), bytes.size());
        uchardet_data_end(m_detector);
        return FromName(uchardet_get_charset(m_detector));
    }

private:
    uchardet_t m_detector;
};

using Table = std::array<std::array<int, kToldCount>, kClasses.size()>;

void PrintTable(const char* detector, const Table& table) {
    std::printf("\n%s\n\n| class | charts |", detector);
    for (const char* name : kToldNames) {
        std::printf(" %s |", name);
    }
    std::printf(" wrong |\n|---|---|---|---|---|---|---|\n");
    for (std::size_t c = 0; c < kClasses.size(); ++c) {
        int total = 0;
        for (const int count : table[c]) {
            total += count;
        }
        std::printf("| %s | %d |", kClasses[c].folder, total);
        for (const int count : table[c]) {
            std::printf(" %d |", count);
        }
        // No class has kOther as its truth, so wrong is the row's sum less one cell: 200 charts
        // with 197 in the true column print "3 (1.50 %)".
        const int wrong = total - table[c][kClasses[c].truth];
        std::printf(" %d (%.2f %%) |\n", wrong, total > 0 ? 100.0 * wrong / total : 0.0);
    }
}

// The UTF-8 rule on `bytes` with no exception, and with the exception only
// for two-byte characters from U+0250 on whose bytes are half-width katakana.
struct Utf8Rules {
    bool plain = false;
    // Set only when plain is set too, as the exception can only take charts away from the rule.
    bool from_u0250 = false;
};

Utf8Rules Utf8RuleVariants(const std::string& bytes) {
    Utf8Rules rules;
    // Only the text before the first 0x1A byte is judged; with none, find gives npos and substr
    // takes everything.
    const std::string content = bytes.substr(0, bytes.find('\x1A'));
    korvel::Utf8Check check;
    check.Feed(content.data(), content.size());
    rules.plain =
        content.compare(0, 3, "\xEF\xBB\xBF") == 0 || (check.Valid() && check.HasMultiByte());
    if (!rules.plain) {
        return rules;
    }
    // Stays true while each non-ASCII character could also be two half-width katakana (bytes 0xA1
    // to 0xDF in Shift_JIS). One character that could not be settles the chart as UTF-8.
    bool lookalikes_only = true;
    for (std::size_t pos = 0; pos < content.size(); ++pos) {
        const auto lead = static_cast<unsigned char>(content[pos]);
        if (lead < 0x80) {
            continue;
        }
        // Ends the search at a three- or four-byte character. A byte order mark starts with 0xEF
        // and so stops here at once, which keeps marked charts UTF-8. The length test keeps the
        // read of the second byte in range.
        if (lead < 0xC2 || lead > 0xDF || pos + 1 >= content.size()) {
            lookalikes_only = false;
            break;
        }
        const auto trail = static_cast<unsigned char>(content[++pos]);
        // C9 B1 gives 0x09 << 6 | 0x31 = 0x271 with a trail from 0xA1 on, so it is a lookalike and
        // the loop goes on. C3 A9 gives 0xE9, below 0x250, and proves UTF-8. The lead needs no
        // katakana test, as 0xC2 to 0xDF lies within that range.
        const unsigned code = (lead & 0x1Fu) << 6 | (trail & 0x3Fu);
        if (code < 0x250 || trail < 0xA1) {
            lookalikes_only = false;
            break;
        }
    }
    rules.from_u0250 = !lookalikes_only;
    return rules;
}

// Leaves out keys that were found with an empty value, so a chart may be listed with its path
// alone.
std::string KeyLines(const ChartHeader& header) {
    std::string lines;
    for (std::size_t field = 0; field < ChartHeader::kFieldCount; ++field) {
        if (header.found[field] && !header.values[field].empty()) {
            lines += "    " + std::string(ChartHeader::kKeys[field]) + " " +
                     korvel::cp932::ToUtf8ForDisplay(korvel::ValueText(header, field)) + "\n";
        }
    }
    return lines;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: encoding_bench DIR [--show N]\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    int show = 10;
    // The option is seen only right after DIR and with a number following; text that atoi cannot
    // read gives 0, which lists no charts.
    if (argc >= 4 && std::string(argv[2]) == "--show") {
        show = std::atoi(argv[3]);
    }
    // The braces matter: without them the counts, which are only ever incremented, would start
    // indeterminate.
    Table ours{};
    Table icu_table{};
    Table uchardet_table{};
    Icu icu;
    Uchardet uchardet;
    std::map<std::string, std::array<int, 3>> utf8_rules;  // plain, from U+0250, ours
    // Gathered during the one pass over the charts and printed last, below the tables.
    std::ostringstream wrong;
    for (std::size_t c = 0; c < kClasses.size(); ++c) {
        int shown = 0;
        for (const Chart& chart : ReadClass(root / kClasses[c].folder)) {
            const Told told = Ours(chart.bytes);
            ++ours[c][told];
            ++icu_table[c][icu(chart.bytes)];
            ++uchardet_table[c][uchardet(chart.bytes)];
            const Utf8Rules rules = Utf8RuleVariants(chart.bytes);
            auto& counts = utf8_rules[kClasses[c].folder];
            counts[0] += rules.plain ? 1 : 0;
            counts[1] += rules.from_u0250 ? 1 : 0;
            counts[2] += told == kUtf8 ? 1 : 0;
            // shown goes up only for wrong charts, because && skips the increment when the
            // encoding was right. With N = 2, the third wrong chart of a class compares 2 < 2 and
            // is left out here, though still counted in the table.
            if (told != kClasses[c].truth && shown++ < show) {
                wrong << "  " << chart.path << ": " << kToldNames[told] << "\n"
                      << KeyLines(ReadHeader(chart.bytes));
            }
        }
    }
    PrintTable("The header reader (ReadChartHeader)", ours);
    PrintTable("ICU (ucsdet_detect)", icu_table);
    PrintTable("uchardet", uchardet_table);
    std::printf(
        "\nCharts read as UTF-8 by the UTF-8 rule: without an exception, with the exception "
        "for two-byte characters from U+0250 on, and as the header reader reads them\n\n"
        "| class | no exception | from U+0250 | header reader |\n|---|---|---|---|\n");
    for (const Class& klass : kClasses) {
        // operator[] adds a zeroed entry for a class whose folder held no charts, so its row
        // prints zeros.
        const auto& counts = utf8_rules[klass.folder];
        std::printf("| %s | %d | %d | %d |\n", klass.folder, counts[0], counts[1], counts[2]);
    }
    std::printf("\nCharts the header reader reads wrong (at most %d per class)\n\n%s", show,
                wrong.str().c_str());
    return 0;
}
