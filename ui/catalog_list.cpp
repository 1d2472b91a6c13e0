/*
 * Keeps the rows where they are and sorts and filters lists of their indices. m_order holds every
 * row in the sort's order; m_shown is the part of it the filter lets through, and shown row
 * numbers go through it to m_rows. SortBy rebuilds m_order and SetFilter stores the folded text
 * and key mode; both end in ChooseShown, which makes m_shown anew. The search texts and key modes
 * are made once, when a filter first needs them, and rely on the rows staying unchanged while the
 * list lives.
 */
#include "catalog_list.h"

#include <algorithm>
#include <numeric>
#include <optional>

#include "output/row_cells.h"
#include "output/row_texts.h"
#include "text/cp932_codec.h"

namespace korvel::ui {

namespace {

struct ColumnInfo {
    const char* title;  // UTF-8
    int width;          // dialog units
    bool right;         // aligned right
    bool numbers;       // sorted by the number a cell begins with
};

// Indexed by CatalogColumn, so the entries must stand in the enum's order.
constexpr ColumnInfo kColumns[kColumnCount] = {
    // Narrow enough that the window at its least size shows nearly every
    // column; a wider window or a dragged border shows more of a text.
    {"ジューク", 56, false, false},
    {"タイトル", 104, false, false},
    {"アーティスト", 66, false, false},
    {"ジャンル", 52, false, false},
    {"レベル", 26, true, true},
    {"クリア", 22, false, false},
    {"キー", 22, true, true},
    {"ノーツ", 28, true, true},
    {"BPM", 34, true, true},
    {"長さ", 24, true, true},
    {"足りないファイル", 56, false, true},
};

// Changes one byte for one byte and leaves the bytes of non-ASCII characters alone, so folded text
// is as long as its source and still valid UTF-8.
char FoldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

void AppendFolded(std::string& out, std::string_view text) {
    for (const char c : text) {
        out += FoldAscii(c);
    }
}

// The number `text` begins with: digits, with a fraction or a minus sign;
// nothing where it begins with no digit.
std::optional<double> LeadingNumber(std::string_view text) {
    // Reading stops at the first character that does not fit: "12+" gives 12, "-1.5x" gives -1.5
    // and ".5" gives 0.5. A lone "-" or "." has no digit and gives nothing.
    std::size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    at += negative ? 1 : 0;
    double value = 0;
    bool digits = false;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        value = value * 10 + (text[at] - '0');
        digits = true;
    }
    if (at < text.size() && text[at] == '.') {
        double scale = 0.1;
        for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
            value += (text[at] - '0') * scale;
            scale /= 10;
            digits = true;
        }
    }
    if (!digits) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

// The part of chart path `path` below search folder `folder`: what tells
// one chart from another, where the folder's own name would match every row.
TextView PathInFolder(TextView path, TextView folder) {
    // With folder "songs", "songs/a/b.bms" becomes "a/b.bms"; "songs/" gives the same, as no
    // separator is then left to drop. A path that does not begin with the folder is kept whole.
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0) {
        return path;
    }
    path.remove_prefix(folder.size());
    if (!path.empty() && (path.front() == '/' || path.front() == '\\')) {
        path.remove_prefix(1);
    }
    return path;
}

KeyFilter KeyFilterOf(KeyMode keys) {
    // Without a default case a compiler can warn when KeyMode gains a value; until given a case,
    // that value would count as 14K.
    switch (keys) {
        case KeyMode::k5:
            return KeyFilter::k5;
        case KeyMode::k7:
            return KeyFilter::k7;
        case KeyMode::k9:
            return KeyFilter::k9;
        case KeyMode::k10:
            return KeyFilter::k10;
        case KeyMode::k14:
            break;
    }
    return KeyFilter::k14;
}

}  // namespace

std::vector<GridColumn> CatalogColumns() {
    std::vector<GridColumn> columns;
    for (const ColumnInfo& info : kColumns) {
        columns.push_back({cp932::FromUtf8Literal(info.title), info.width, info.right});
    }
    return columns;
}

std::string CatalogColumnTitle(std::size_t column) {
    // Not checked: `column` must be below kColumnCount.
    return kColumns[column].title;
}

CatalogList::CatalogList(const std::vector<ChartRow>& rows, const ListLayout& layout)
    : m_rows(rows), m_layout(layout), m_order(rows.size()) {
    std::iota(m_order.begin(), m_order.end(), std::uint32_t{0});
    m_shown = m_order;
}

std::string CatalogList::CellText(std::size_t row, std::size_t column) const {
    // `row` counts the rows shown and must be below RowCount(); Cell takes the index in m_rows
    // instead.
    return Cell(m_shown[row], column);
}

std::string CatalogList::Cell(std::size_t index, std::size_t column) const {
    const ChartRow& row = m_rows[index];
    switch (column) {
        case kColumnJuke:
            return JukeOf(row.entry).utf8;
        case kColumnTitle:
            return ValueUtf8(row.header, ChartHeader::kTitle).value_or(std::string());
        case kColumnArtist:
            return ValueUtf8(row.header, ChartHeader::kArtist).value_or(std::string());
        case kColumnGenre:
            return ValueUtf8(row.header, ChartHeader::kGenre).value_or(std::string());
        case kColumnLevel:
            return ValueUtf8(row.header, ChartHeader::kPlayLevel).value_or(std::string());
        case kColumnClear:
            return m_layout.show_clear ? ClearMarkUtf8(row.clear).value_or(std::string())
                                       : std::string();
        default:
            break;
    }
    // The columns handled above need no details, so a row without them still has those cells. The
    // rest come out empty, and so does a column out of range.
    if (!row.details || column >= kColumnCount) {
        return std::string();
    }
    const ChartDetails details = row.details.Get();
    switch (column) {
        case kColumnKeys:
            return details.keys ? KeyModeName(*details.keys) : std::string();
        case kColumnNotes:
            return std::to_string(details.notes);
        case kColumnBpm:
            return BpmText(details.bpm);
        case kColumnLength:
            return LengthText(details.length);
        default:
            break;
    }
    // Only kColumnMissing gets here: the other columns have returned, and those out of range were
    // stopped above.
    return MissingFilesText(row.header.encoding, details.missing_files);
}

void CatalogList::SortBy(std::size_t column) {
    if (column >= kColumnCount) {
        return;
    }
    // Another column starts ascending, and the same column turns round each time: three clicks on
    // one header give ascending, descending, ascending.
    m_ascending = !(m_sortColumn == static_cast<int>(column) && m_ascending);
    m_sortColumn = static_cast<int>(column);

    // Every cell of the column once, folded into one block: the comparisons
    // then neither make texts nor allocate.
    std::string text;
    std::vector<SortKey> keys(m_rows.size());
    const bool numbers = kColumns[column].numbers;
    for (std::size_t index = 0; index < m_rows.size(); ++index) {
        const std::string cell = Cell(index, column);
        SortKey& key = keys[index];
        // Kept as an offset, not a pointer, because the block may move as it grows. For the same
        // reason the view of it is taken only after the last cell is in.
        key.begin = text.size();
        AppendFolded(text, cell);
        key.size = cell.size();
        if (cell.empty()) {
            key.group = 2;
        } else if (const auto number = numbers ? LeadingNumber(cell) : std::nullopt) {
            key.group = 0;
            key.number = *number;
        } else {
            key.group = 1;
        }
    }
    const std::string_view block = text;
    const auto less = [&keys, block](std::uint32_t a, std::uint32_t b) {
        const SortKey& x = keys[a];
        const SortKey& y = keys[b];
        // Cells of text all keep the number 0, so they fall through to the comparison of their
        // text, as do equal numbers such as "12" and "12+".
        if (x.number != y.number) {
            return x.number < y.number;
        }
        return block.substr(x.begin, x.size) < block.substr(y.begin, y.size);
    };
    const bool ascending = m_ascending;
    // Each sort starts again from the run's order, so rows that compare equal stand in that order.
    std::iota(m_order.begin(), m_order.end(), std::uint32_t{0});
    std::stable_sort(m_order.begin(), m_order.end(),
                     [&keys, &less, ascending](std::uint32_t a, std::uint32_t b) {
                         // Groups are compared before the direction is looked at, which keeps
                         // empty cells last in a descending sort too.
                         if (keys[a].group != keys[b].group) {
                             return keys[a].group < keys[b].group;
                         }
                         // Descending swaps the arguments rather than negating the result: equal
                         // rows must compare false both ways, or std::stable_sort's ordering rule
                         // is broken.
                         return ascending ? less(a, b) : less(b, a);
                     });
    ChooseShown();
}

void CatalogList::SetFilter(std::string_view text, KeyFilter keys) {
    m_filter.clear();
    // Folded just as the search texts are, so a plain find ignores ASCII case.
    AppendFolded(m_filter, text);
    m_keys = keys;
    ChooseShown();
}

void CatalogList::MakeSearchTexts() {
    // One end per row means the block is complete. A build cut short by an exception leaves fewer,
    // and the next call starts over from empty.
    if (m_searchEnds.size() == m_rows.size()) {
        return;
    }
    m_searchText.clear();
    m_searchEnds.clear();
    m_searchEnds.reserve(m_rows.size());
    for (const ChartRow& row : m_rows) {
        for (const auto field : {ChartHeader::kTitle, ChartHeader::kArtist, ChartHeader::kGenre}) {
            if (const auto value = ValueUtf8(row.header, field)) {
                AppendFolded(m_searchText, *value);
            }
            // No filter text spans two fields: it never holds a line end.
            m_searchText += '\n';
        }
        AppendFolded(m_searchText, JukeOf(row.entry).utf8);
        m_searchText += '\n';
        AppendFolded(m_searchText, NameUtf8(PathInFolder(row.entry.path, m_layout.folder)));
        m_searchEnds.push_back(m_searchText.size());
    }
}

void CatalogList::MakeKeyModes() {
    if (m_keyModes.size() == m_rows.size()) {
        return;
    }
    m_keyModes.clear();
    m_keyModes.reserve(m_rows.size());
    for (const ChartRow& row : m_rows) {
        std::optional<KeyMode> keys;
        if (row.details) {
            keys = row.details.Get().keys;
        }
        // 不明 thus finds both the rows without details and those whose details name no key mode.
        m_keyModes.push_back(keys ? KeyFilterOf(*keys) : KeyFilter::kUnknown);
    }
}

bool CatalogList::Matches(std::size_t index) const {
    // m_keyModes may still be empty while every mode is let through, so it is read only once a
    // mode is chosen. The same goes for the search texts and an empty filter.
    if (m_keys != KeyFilter::kAll && m_keyModes[index] != m_keys) {
        return false;
    }
    if (m_filter.empty()) {
        return true;
    }
    // A row's text starts where the row before ends: with ends 40 and 95, row 1 is the 55 bytes
    // from 40. The find cannot run into the next row.
    const std::size_t begin = index == 0 ? 0 : m_searchEnds[index - 1];
    const std::string_view fields(m_searchText.data() + begin, m_searchEnds[index] - begin);
    return fields.find(m_filter) != std::string_view::npos;
}

void CatalogList::ChooseShown() {
    // With no filter the whole order is copied and neither cache is built.
    if (m_filter.empty() && m_keys == KeyFilter::kAll) {
        m_shown = m_order;
        return;
    }
    if (!m_filter.empty()) {
        MakeSearchTexts();
    }
    if (m_keys != KeyFilter::kAll) {
        MakeKeyModes();
    }
    m_shown.clear();
    // Walking m_order rather than m_rows is what keeps the sort's order among the rows shown.
    for (const std::uint32_t index : m_order) {
        if (Matches(index)) {
            m_shown.push_back(index);
        }
    }
}

}  // namespace korvel::ui
