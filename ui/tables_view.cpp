/*
 * Turns the finished comparison of one difficulty table into plain copies for display, and gives
 * two grids their cell text from those copies. MakeTableView builds the levels first and the
 * courses after them, both through ViewOf, which joins an entry with the report rows of its
 * charts. LevelRows and EntryRows hold references into that result and build text when asked, so
 * the TableView must outlive them with its levels unchanged. CopiedRows asks a grid for that same
 * text.
 */
#include "tables_view.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "fs/path_names.h"
#include "text/cp932_codec.h"

namespace korvel::ui {

namespace {

constexpr const char* kOwnedMark = "○";
constexpr const char* kMissingMark = "×";
constexpr const char* kCoursePrefix = "コース: ";

// `charts` holds indexes into report.rows. An empty list is what makes an entry not owned, so the
// mark and the paths cannot disagree.
EntryView ViewOf(const TableEntry& entry, const std::vector<std::uint32_t>& charts,
                 const AgainstReport& report) {
    EntryView view;
    view.owned = !charts.empty();
    view.title = entry.title;
    view.artist = entry.artist;
    for (const std::uint32_t chart : charts) {
        view.paths.push_back(ChartPathUtf8(report, chart));
    }
    // front() is undefined on an empty list; an entry that is not owned keeps an empty folder.
    if (!charts.empty()) {
        view.folder = fs::FolderOf(report.rows[charts.front()].entry.native);
    }
    // url goes in before url_diff. Where both hold the same address, the second turn finds the
    // first one's copy and the list keeps one.
    for (const std::string* address : {&entry.url, &entry.url_diff}) {
        if (!address->empty() && std::find(view.addresses.begin(), view.addresses.end(),
                                           *address) == view.addresses.end()) {
            view.addresses.push_back(*address);
        }
    }
    return view;
}

// The charts of a course: each digest as the table's entry of it, where
// there is one, else as an entry of that digest alone.
template <std::size_t Bytes>
void AddCourseCharts(const std::vector<HexDigest<Bytes>>& digests,
                     HexDigest<Bytes> TableEntry::*field, const DifficultyTable& table,
                     const AgainstReport& report, const CollectionIndex& collection,
                     LevelView& level) {
    // The pointers lead into table.entries, which must stay unchanged for the length of the call.
    // emplace leaves an existing key alone, so of two entries with the same digest the earlier one
    // is used.
    std::unordered_map<HexDigest<Bytes>, const TableEntry*, DigestHash> entries;
    for (const TableEntry& entry : table.entries) {
        // Entries without this digest would all meet under the empty key, so they stay out.
        if (!(entry.*field).empty()) {
            entries.emplace(entry.*field, &entry);
        }
    }
    for (const HexDigest<Bytes>& digest : digests) {
        const auto found = entries.find(digest);
        // Fresh on each turn, so a digest the table has no entry for gets a title but no artist or
        // addresses.
        TableEntry entry;
        if (found != entries.end()) {
            entry = *found->second;
        } else {
            entry.title = digest.str();
        }
        // Owned by this digest, whichever other one the table's entry has.
        TableEntry by_digest;
        by_digest.*field = digest;
        level.entries.push_back(ViewOf(entry, collection.ChartsOf(by_digest), report));
    }
}

}  // namespace

// `table` indexes both report.tables and report.comparisons without a check, so it must be in
// range for both.
TableView MakeTableView(const AgainstReport& report, std::size_t table,
                        const CollectionIndex& collection) {
    const DifficultyTable& source = report.tables[table];
    const TableComparison& comparison = report.comparisons[table];
    TableView view;
    view.name = source.name;
    view.owned = comparison.owned;
    view.total = source.entries.size();
    view.no_hash = comparison.no_hash;
    for (const LevelEntries& level : EntriesByLevel(source)) {
        // The reference holds for this turn only: the next emplace_back may move the levels.
        LevelView& shown = view.levels.emplace_back();
        shown.label = source.symbol + level.level;
        shown.total = level.entries.size();
        // level.entries holds indexes into source.entries, and comparison.charts runs parallel to
        // that list, so one index serves both.
        for (const std::size_t i : level.entries) {
            shown.entries.push_back(ViewOf(source.entries[i], comparison.charts[i], report));
            // Counted from the view just added, so the total matches the marks shown: ○ × ○ gives
            // 2 of 3.
            shown.owned += shown.entries.back().owned ? 1u : 0u;
        }
    }
    for (std::size_t c = 0; c < source.courses.size(); ++c) {
        const TableCourse& course = source.courses[c];
        LevelView& shown = view.levels.emplace_back();
        shown.label = kCoursePrefix + course.name;
        // Unlike a level's, a course's counts are taken from the comparison and not from the
        // entries added below. The two agree only while the list chosen below is the one the
        // comparison counted.
        shown.owned = comparison.courses[c].owned;
        shown.total = comparison.courses[c].total;
        // The same charts the comparison counted: the MD5 list where there
        // is one, else the SHA-256 list.
        if (!course.md5.empty()) {
            AddCourseCharts(course.md5, &TableEntry::md5, source, report, collection, shown);
        } else {
            AddCourseCharts(course.sha256, &TableEntry::sha256, source, report, collection, shown);
        }
    }
    return view;
}

// The order must match the column numbers CellText answers to; the widths are dialog units, which
// ListViewGrid::SetColumns turns into pixels.
std::vector<GridColumn> LevelRows::Columns() {
    return {{cp932::FromUtf8Literal("レベル"), 74, false},
            {cp932::FromUtf8Literal("所持"), 48, true}};
}

std::string LevelRows::CellText(std::size_t row, std::size_t column) const {
    const LevelView& level = m_view.levels[row];
    if (column == 0) {
        return level.label;
    }
    return CountText(level.owned) + " / " + CountText(level.total);
}

// Grid rows and level entries part ways once some are left out: with ○ × × and missing_only,
// m_shown is {1, 2}, so row 0 shows entry 1.
EntryRows::EntryRows(const LevelView& level, bool missing_only) : m_level(level) {
    for (std::size_t i = 0; i < level.entries.size(); ++i) {
        if (!missing_only || !level.entries[i].owned) {
            m_shown.push_back(i);
        }
    }
}

std::vector<GridColumn> EntryRows::Columns() {
    return {{cp932::FromUtf8Literal("所持"), 22, false},
            {cp932::FromUtf8Literal("タイトル"), 110, false},
            {cp932::FromUtf8Literal("アーティスト"), 80, false},
            {cp932::FromUtf8Literal("場所"), 110, false}};
}

std::string EntryRows::CellText(std::size_t row, std::size_t column) const {
    const EntryView& entry = Entry(row);
    switch (column) {
        case 0:
            return entry.owned ? kOwnedMark : kMissingMark;
        case 1:
            return entry.title;
        case 2:
            return entry.artist;
        default:
            break;
    }
    // The last column depends on ownership: two copies read "a/x.bms; b/x.bms", while an entry not
    // owned lists its addresses with a blank between.
    const std::vector<std::string>& where = entry.owned ? entry.paths : entry.addresses;
    const char* separator = entry.owned ? "; " : " ";
    std::string text;
    for (const std::string& part : where) {
        text += text.empty() ? "" : separator;
        text += part;
    }
    return text;
}

std::string CopiedRows(const GridRows& rows, std::size_t columns,
                       const std::vector<std::size_t>& selection) {
    std::string text;
    for (const std::size_t row : selection) {
        // A row past the end adds no line at all, not an empty one.
        if (row >= rows.RowCount()) {
            continue;
        }
        for (std::size_t column = 0; column < columns; ++column) {
            std::string cell = rows.CellText(row, column);
            // Replaced one for one, so a CR LF inside a cell becomes two spaces.
            std::replace_if(
                cell.begin(), cell.end(),
                [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
            text += column == 0 ? "" : "\t";
            text += cell;
        }
        text += '\n';
    }
    return text;
}

}  // namespace korvel::ui
