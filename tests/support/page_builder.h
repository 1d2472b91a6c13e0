// The list page as the tests expect it, built from its lines, and the page
// the program makes of a folder.
#pragma once

#include <string>
#include <vector>

#include "list/list_run.h"
#include "list/search_run.h"
#include "output/list_layout.h"
#include "output/page_writer.h"
#include "search_folder.h"
#include "shared_texts.h"
#include "text/sjis_text.h"

namespace korvel::testing {

using Lines = std::vector<Text>;

inline Text Repeat(const Text& piece, int times) {
    Text out;
    for (int i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// A level gauge of `full` "★" and `empty` "☆".
inline Text Gauge(int full, int empty) {
    return Repeat("\x81\x9A", full) + Repeat("\x81\x99", empty);
}

// `lines`, each followed by CR LF.
inline Text Join(const Lines& lines) {
    Text out;
    for (const Text& line : lines) {
        out += line + "\r\n";
    }
    return out;
}

inline void Append(Lines& lines, const Lines& more) {
    lines.insert(lines.end(), more.begin(), more.end());
}

inline const Lines kPageHead = {
    "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">"
    "<title>KORVEL</title></head>",
    "<body text=black bgcolor=mistyrose><center><h1>KORVEL</h1>",
};
inline const Text kPageEnd = "</center></table></body></html>";

// The table's opening and header row, ending with the empty line the list
// run puts after every table head; the CLEAR cell with `show_clear`.
inline Lines TableLines(bool show_clear = false) {
    Lines lines = {
        "<table border=1 bgcolor=white width=90%>",
        "<tr bgcolor=lightskyblue>",
        "<th nowrap align=center><font color=white>GENRE</font></th>",
        "<th nowrap align=center><font color=white>TITLE</font></th>",
        "<th nowrap align=center><font color=white>PLAYLEVEL</font></th>",
        "<th nowrap align=center><font color=white>ARTIST</font></th>",
    };
    if (show_clear) {
        lines.push_back("<th nowrap align=center><font color=white>CLEAR</font></th>");
    }
    lines.push_back("</tr>");
    lines.push_back("");
    return lines;
}

// The heading block of a juke's table.
inline Lines Heading(const Text& juke) {
    return {
        "</center><div align=left>",
        "<table border=0 bgcolor=white cellpadding=7>",
        "<tr><td nowrap align=center>" + juke + "</td></tr>",
        "</table><br><center>",
    };
}

inline const Lines kCloseTable = {"</table>", "<br><br><br>"};

// One chart's row, with the empty line after it; `cells` in column order.
inline Lines Row(const Lines& cells) {
    Lines lines = {"<tr>"};
    for (const Text& cell : cells) {
        lines.push_back("<td nowrap align=center>" + cell + "</td>");
    }
    lines.push_back("</tr>");
    lines.push_back("");
    return lines;
}

// The layout of a page: what its tests vary.
inline ListLayout PageLayout(bool subfolders, bool show_clear, bool by_juke) {
    ListLayout layout;
    layout.subfolders = subfolders;
    layout.show_clear = show_clear;
    layout.by_juke = by_juke;
    return layout;
}

// The page of `list`, a list run with `options` of a search in the juke
// layout, as korvel-list and the window lay it out. (An all-subfolders
// search has no juke tables, and no run of one asks for them: its page is
// the same.)
inline Text PageOf(const ListResult& list, const ListOptions& options = {}) {
    return WritePage(list.rows, PageLayout(false, options.show_clear, options.by_juke));
}

// The page the program makes of `folder`: a search, then a list run, laid
// out as `options` say.
inline Text MakePage(const std::string& folder, const ListLayout& options,
                     bool all_formats = false) {
    const SearchResult search = RunSearch(SearchFolder(folder), {options.subfolders, all_formats});
    return WritePage(RunList(search, {options.show_clear, options.by_juke}).rows, options);
}

}  // namespace korvel::testing
