#include "chart_record.h"

#include <algorithm>
#include <iterator>

#include "chart_entry.h"
#include "cp932_codec.h"
#include "file_system.h"
#include "text_file.h"

namespace korvel {

namespace {

constexpr TextView kNotFoundCell = "<font color=blue>NOT FOUND</font>";

// Upper-casing a whole line only to test four short keys would cost a copy of
// every note line of the chart; the longest key ("#PLAYLEVEL") bounds what is
// needed.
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

// Header values go into the page as they stand, so the two characters that
// would open or close a tag are written as entities. "&" is kept: charts use
// entities of their own.
Text EscapeTags(TextView value) {
    if (value.find_first_of("<>") == TextView::npos) {
        return Text(value);
    }
    return ReplaceChar(ReplaceChar(value, '<', "&lt;"), '>', "&gt;");
}

}  // namespace

CChartRecord::CChartRecord() {
    m_keys[kGenre] = "#GENRE";
    m_keys[kTitle] = "#TITLE";
    m_keys[kPlayLevel] = "#PLAYLEVEL";
    m_keys[kArtist] = "#ARTIST";
}

Text CChartRecord::ReadChart(const Text& entry) {
    const ChartEntryParts parts = SplitChartEntry(entry);
    Text path(parts.path);
    Text juke(parts.juke);

    // The values are gathered apart and stored only once the whole chart has
    // been read, so a chart that fails part way leaves the fields as they were.
    std::array<Text, kFieldCount> values;
    std::array<bool, kFieldCount> found{};

    TextLineReader reader(path);
    TextView raw;
    while (reader.Next(raw)) {
        const TextView line = TrimLeft(raw);
        if (!MayHoldKey(line)) {
            continue;
        }
        const Text upper = ToUpper(line.substr(0, kLongestKey));
        for (int field = kGenre; field <= kArtist; ++field) {
            const Text& key = m_keys[static_cast<std::size_t>(field)];
            if (upper.size() < key.size() || upper.compare(0, key.size(), key) != 0) {
                continue;
            }
            const TextView trimmed = TrimRight(line);
            const Pos blank = FindChar(trimmed, ' ');
            if (blank == kNotFound) {
                continue;
            }
            const auto index = static_cast<std::size_t>(field);
            values[index] =
                EscapeTags(TrimLeft(trimmed.substr(static_cast<std::size_t>(blank) + 1)));
            found[index] = true;
            break;  // no key begins another, so no later key can match this line
        }
    }

    m_values[kPath] = std::move(path);
    for (std::size_t field = kGenre; field <= kArtist; ++field) {
        if (found[field]) {
            m_values[field] = std::move(values[field]);
        } else {
            m_values[field] = Text(kNotFoundCell);
            ++m_nErrors;
        }
    }
    return juke;
}

// ---- Clear marks ----------------------------------------------------------

namespace {

const Text& ClearedMark() {
    static const Text mark = cp932::FromUtf8Literal("○");
    return mark;
}

const Text& NotClearedMark() {
    static const Text mark = cp932::FromUtf8Literal("×");
    return mark;
}

// Brings a clear line or a relative path to the form they are compared in:
// letters upper-cased, and on systems whose separator is "/" a "\" at a
// character start read as "/", so a list written on Windows still matches.
// Both sides are folded alike, so a name holding a literal "\" matches too.
void FoldClearText(Text& text) {
    MakeUpper(text);
    if constexpr (fs::kSeparator != '\\') {
        for (std::size_t pos = 0; pos < text.size(); pos += CharLength(text, pos)) {
            if (text[pos] == '\\') {
                text[pos] = fs::kSeparator;
            }
        }
    }
}

}  // namespace

void CChartRecord::LoadClearList(const Text& path) {
    std::vector<Text> lines = ReadTextLines(path);
    for (Text& line : lines) {
        FoldClearText(line);
    }
    m_clearLines.insert(m_clearLines.end(), std::make_move_iterator(lines.begin()),
                        std::make_move_iterator(lines.end()));
    // Sorted, the lines that begin with a given text stand together, right
    // where that text would be inserted.
    std::sort(m_clearLines.begin(), m_clearLines.end());
}

void CChartRecord::MarkClear(const Text& folder) {
    if (!m_clearPrefixKnown || folder != m_clearFolder) {
        // The chart paths were built from the folder's absolute form, so
        // that form, not the text as typed, tells where the relative part
        // begins. The root already ends in its separator.
        const Text absolute = fs::AbsoluteFolderText(folder);
        const bool ends_in_separator =
            !absolute.empty() &&
            FindLastChar(absolute, fs::kSeparator) == static_cast<Pos>(absolute.size()) - 1;
        m_clearPrefixLength = absolute.size() + (ends_in_separator ? 0 : 1);
        m_clearFolder = folder;
        m_clearPrefixKnown = true;
    }
    // Cut by length alone: a chart path from a search of another folder text
    // loses as many bytes as this folder's own would.
    Text relative = Mid(m_values[kPath], static_cast<Pos>(m_clearPrefixLength));
    FoldClearText(relative);
    const auto line = std::lower_bound(m_clearLines.begin(), m_clearLines.end(), relative);
    const bool cleared =
        line != m_clearLines.end() && line->compare(0, relative.size(), relative) == 0;
    m_values[kClear] = cleared ? ClearedMark() : NotClearedMark();
}

// ---- Table pieces of the list page ----------------------------------------

Text CChartRecord::MakeTableHead(bool first, TextView juke, bool show_clear) {
    Text head;
    if (!first) {
        AppendLine(head, "</table>");
        AppendLine(head, "<br><br><br>");
    }
    if (juke != kNoJuke) {
        AppendLine(head, "</center><div align=left>");
        AppendLine(head, "<table border=0 bgcolor=white cellpadding=7>");
        head.append("<tr><td nowrap align=center>");
        // Folder names on Linux may hold "<" and ">"; written raw they would
        // open a tag and swallow the rest of the heading.
        head.append(EscapeTags(juke));
        AppendLine(head, "</td></tr>");
        head.append("</table><br><center>");
    }
    head.append(kCrLf);
    AppendLine(head, "<table border=1 bgcolor=white width=90%>");
    AppendLine(head, "<tr bgcolor=lightskyblue>");
    AppendLine(head, "<th nowrap align=center><font color=white>GENRE</font></th>");
    AppendLine(head, "<th nowrap align=center><font color=white>TITLE</font></th>");
    AppendLine(head, "<th nowrap align=center><font color=white>PLAYLEVEL</font></th>");
    AppendLine(head, "<th nowrap align=center><font color=white>ARTIST</font></th>");
    if (show_clear) {
        AppendLine(head, "<th nowrap align=center><font color=white>CLEAR</font></th>");
    }
    AppendLine(head, "</tr>");
    return head;
}

Text CChartRecord::MakeRow(bool show_clear) const {
    Text row;
    AppendLine(row, "<tr>");
    const std::size_t last = show_clear ? kClear : kArtist;
    for (std::size_t field = kGenre; field <= last; ++field) {
        row.append("<td nowrap align=center>");
        const Text& value = m_values[field];
        // A level of four bytes or more is no number the gauge can show.
        if (field == kPlayLevel && value.size() < 4) {
            row.append(LevelGauge(value));
        } else {
            row.append(value);
        }
        AppendLine(row, "</td>");
    }
    AppendLine(row, "</tr>");
    return row;
}

Text CChartRecord::LevelGauge(TextView level) {
    static const Text full = cp932::FromUtf8Literal("★");
    static const Text empty = cp932::FromUtf8Literal("☆");
    // Wide enough that counting down from the lowest level cannot overflow.
    std::int64_t n = ParseInt(level);
    if (n > 10) {
        return "UNKNOWN LEVEL";
    }
    Text gauge;
    // Levels 7 to 9 overflow the six places; 10 and negative levels fill them.
    if (n >= 7 && n <= 9) {
        for (std::int64_t extra = 0; extra < n - 6; ++extra) {
            gauge.append(full);
        }
    }
    for (int place = 0; place < 6; ++place) {
        if (n != 0) {
            gauge.append(full);
            --n;
        } else {
            gauge.append(empty);
        }
    }
    return gauge;
}

}  // namespace korvel
