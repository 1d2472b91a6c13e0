#include "output/page_writer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "text/cp932_codec.h"

namespace korvel {

namespace {

constexpr TextView kNotFoundCell = "<font color=blue>NOT FOUND</font>";

const Text& ClearMarkText(ClearMark mark) {
    static const Text cleared = cp932::FromUtf8Literal("○");
    static const Text not_cleared = cp932::FromUtf8Literal("×");
    return mark == ClearMark::kCleared ? cleared : not_cleared;
}

// `value` with "<" and ">" as "&lt;" and "&gt;", appended to `out`.
void AppendEscapedTags(Text& out, TextView value) {
    for (std::size_t pos = 0; pos < value.size();) {
        const std::size_t tag = value.find_first_of("<>", pos);
        out.append(value.substr(pos, tag - pos));
        if (tag == TextView::npos) {
            break;
        }
        out.append(value[tag] == '<' ? "&lt;" : "&gt;");
        pos = tag + 1;
    }
}

void AppendCell(Text& row, TextView cell) {
    row.append("<td nowrap align=center>");
    row.append(cell);
    AppendLine(row, "</td>");
}

// The cell of `field` of `header`, appended to `row`.
void AppendValueCell(Text& row, const ChartHeader& header, std::size_t field) {
    if (!header.found[field]) {
        AppendCell(row, kNotFoundCell);
        return;
    }
    // A Shift_JIS chart's value is written as it is; the others' are held
    // in UTF-8 and become CP932 text here.
    Text converted;
    const Text& text = header.encoding == ChartHeader::Encoding::kShiftJis
                           ? header.values[field]
                           : (converted = ValueText(header, field));
    // A level of four bytes or more, as written on the page, is no number
    // the gauge can show.
    if (field == ChartHeader::kPlayLevel) {
        const Text value = EscapeTags(text);
        AppendCell(row, value.size() < 4 ? LevelGauge(value) : value);
        return;
    }
    row.append("<td nowrap align=center>");
    AppendEscapedTags(row, text);
    AppendLine(row, "</td>");
}

// TableRow, appended to `html`: a page of many rows is written in place.
void AppendTableRow(Text& html, const ChartRow& row, bool show_clear) {
    AppendLine(html, "<tr>");
    for (std::size_t field = 0; field < ChartHeader::kFieldCount; ++field) {
        AppendValueCell(html, row.header, field);
    }
    if (show_clear) {
        AppendCell(html, ClearMarkText(row.clear));
    }
    AppendLine(html, "</tr>");
}

// UTF-8 `name` as page text: the characters HTML gives a meaning to
// escaped first, so that the references the conversion makes for the
// characters CP932 lacks stay references.
Text PageTextOf(std::string_view name) {
    std::string escaped;
    for (const char c : name) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            default:
                escaped += c;
        }
    }
    return cp932::FromUtf8(escaped).value_or(Text("KORVEL"));
}

// The page's lines up to its first table: the list page's, or a table's
// with its name and the bmstable line (`table_name` given).
void AppendPageHead(Text& piece, const std::optional<std::string_view>& table_name) {
    if (!table_name) {
        AppendLine(piece, kPageFirstLine);
        AppendLine(piece, "<body text=black bgcolor=mistyrose><center><h1>KORVEL</h1>");
        return;
    }
    const Text name = PageTextOf(*table_name);
    TextView first_line = kPageFirstLine;
    AppendLine(piece, first_line.substr(0, first_line.find("<title>")));
    AppendLine(piece, kTableMetaLine);
    AppendLine(piece, "<title>" + name + "</title></head>");
    AppendLine(piece, "<body text=black bgcolor=mistyrose><center><h1>" + name + "</h1>");
}

// The page, or a table's page, into `out`: each row is handed over as soon
// as it is made.
void WriteAnyPage(const std::vector<ChartRow>& rows, const ListLayout& layout,
                  const std::optional<std::string_view>& table_name, ByteSink& out) {
    Text piece;
    AppendPageHead(piece, table_name);
    if (layout.subfolders || !layout.by_juke) {
        AppendLine(piece, TableHead(true, kNoJuke, layout.show_clear));
    }
    const Text no_juke;
    const Text* previous_juke = &no_juke;
    bool first = true;
    for (const ChartRow& row : rows) {
        if (layout.by_juke && row.entry.juke != *previous_juke) {
            AppendLine(piece, TableHead(first, row.entry.juke, layout.show_clear));
        }
        previous_juke = &row.entry.juke;
        first = false;
        AppendTableRow(piece, row, layout.show_clear);
        piece.append(kCrLf);  // an empty line follows each row
        out.Put(piece);
        piece.clear();
    }
    AppendLine(piece, "</center></table></body></html>");
    out.Put(piece);
}

}  // namespace

void WritePage(const std::vector<ChartRow>& rows, const ListLayout& layout, ByteSink& out) {
    WriteAnyPage(rows, layout, std::nullopt, out);
}

Text WritePage(const std::vector<ChartRow>& rows, const ListLayout& layout) {
    StringSink page;
    WritePage(rows, layout, page);
    return std::move(page.text);
}

void WriteTablePage(const std::vector<ChartRow>& rows, const ListLayout& layout,
                    std::string_view name, ByteSink& out) {
    WriteAnyPage(rows, layout, name, out);
}

Text WriteTablePage(const std::vector<ChartRow>& rows, const ListLayout& layout,
                    std::string_view name) {
    StringSink page;
    WriteTablePage(rows, layout, name, page);
    return std::move(page.text);
}

Text TableHead(bool first, TextView juke, bool show_clear) {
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

Text TableRow(const ChartRow& row, bool show_clear) {
    Text html;
    AppendTableRow(html, row, show_clear);
    return html;
}

Text LevelGauge(TextView level) {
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

Text EscapeTags(TextView value) {
    Text escaped;
    escaped.reserve(value.size());
    AppendEscapedTags(escaped, value);
    return escaped;
}

}  // namespace korvel
