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

}  // namespace

CChartRecord::CChartRecord() {
    for (std::size_t field = kGenre; field <= kArtist; ++field) {
        m_keys[field] = Text(ChartHeader::kKeys[field - kGenre]);
    }
}

Text CChartRecord::ReadChart(const Text& entry) {
    const ChartEntryParts parts = SplitChartEntry(entry);
    fs::InputFile file{Text(parts.path)};
    return ApplyChart(entry, ReadChartHeader(file));
}

Text CChartRecord::ReadChart(const Text& entry, const fs::NativeString& native) {
    fs::InputFile file(native, Text(SplitChartEntry(entry).path));
    return ApplyChart(entry, ReadChartHeader(file));
}

Text CChartRecord::ApplyChart(const Text& entry, const ChartHeader& header) {
    const ChartEntryParts parts = SplitChartEntry(entry);
    m_values[kPath] = Text(parts.path);
    m_missing = 0;
    for (std::size_t field = kGenre; field <= kArtist; ++field) {
        const std::size_t index = field - kGenre;
        if (header.found[index]) {
            m_values[field] = header.values[index];
        } else {
            m_values[field] = Text(kNotFoundCell);
            m_missing |= 1u << field;
            ++m_nErrors;
        }
    }
    return Text(parts.juke);
}

std::vector<TextView> CChartRecord::MissingKeys() const {
    std::vector<TextView> keys;
    for (std::size_t field = kGenre; field <= kArtist; ++field) {
        if ((m_missing & (1u << field)) != 0) {
            keys.push_back(ChartHeader::kKeys[field - kGenre]);
        }
    }
    return keys;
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
// letters upper-cased, and the other system's separator at a character start
// read as this system's ("\" as "/" on Linux, "/" as "\" on Windows), so a
// list written there still matches. Both sides are folded alike, so a name
// holding a literal "\" on Linux matches too.
void FoldClearText(Text& text) {
    MakeUpper(text);
    for (std::size_t pos = 0; pos < text.size(); pos += CharLength(text, pos)) {
        if (text[pos] == fs::kForeignSeparator) {
            text[pos] = fs::kSeparator;
        }
    }
}

}  // namespace

void CChartRecord::LoadClearList(const Text& path) {
    AddClearLines(ReadTextLines(path));
}

void CChartRecord::AddClearLines(std::vector<Text> lines) {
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
        // open a tag.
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
