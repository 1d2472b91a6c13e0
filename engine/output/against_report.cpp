/*
 * The texts and the order that the writers of a comparison share, so that they show the same
 * thing. Paths are cut to the part below the report's folder, from native names where the folder
 * has one and from the rows' texts otherwise. Entries are grouped by level without being copied,
 * as indexes into the table.
 */
#include "output/against_report.h"

#include <map>
#include <set>
#include <string_view>
#include <utility>

#include "output/row_texts.h"
#include "output/table_writer.h"

namespace korvel {

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

}  // namespace

std::string ChartPathUtf8(const AgainstReport& report, std::uint32_t chart) {
    if (!report.native_folder.empty()) {
        const fs::NativeString& native = report.rows[chart].entry.native;
        const fs::NativeString& folder = report.native_folder;
        std::size_t start = 0;
        // The size test comes first, as it keeps the index below within the name. An equal
        // beginning is not enough: with the folder "/bms", the path "/bms2/a" goes on with "2" and
        // is shown whole.
        if (native.size() > folder.size() && native.compare(0, folder.size(), folder) == 0) {
            if (native[folder.size()] == fs::kNativeSeparator) {
                start = folder.size() + 1;
            } else if (folder.back() == fs::kNativeSeparator) {
                // A folder that ends in a separator itself, such as a root, has nothing more to
                // skip.
                start = folder.size();
            }
        }
        return NativeNameOf(native.substr(start)).utf8;
    }
    TextView path = report.rows[chart].entry.path;
    const TextView folder = report.folder;
    // A '\\' that ends the folder may be the second byte of a Shift_JIS
    // character, so the byte after it is looked at first.
    if (!folder.empty() && path.size() > folder.size() && path.substr(0, folder.size()) == folder) {
        if (IsSeparator(path[folder.size()])) {
            path.remove_prefix(folder.size() + 1);
        } else if (IsSeparator(folder.back())) {
            path.remove_prefix(folder.size());
        }
    }
    // A path outside the folder arrives here uncut and is shown in full.
    return NameUtf8(path);
}

std::string FolderUtf8(const AgainstReport& report) {
    return report.native_folder.empty() ? NameUtf8(report.folder)
                                        : NativeNameOf(report.native_folder).utf8;
}

std::vector<LevelEntries> EntriesByLevel(const DifficultyTable& table) {
    std::map<std::string, std::vector<std::size_t>> by_level;
    for (std::size_t i = 0; i < table.entries.size(); ++i) {
        // Indexes are added in rising order, which keeps the table's order within a level.
        by_level[table.entries[i].level].push_back(i);
    }
    std::vector<LevelEntries> levels;
    for (const std::string& level : table.level_order) {
        const auto found = by_level.find(level);
        if (found != by_level.end()) {
            levels.push_back({level, std::move(found->second)});
            // Taking the level out means a name repeated in level_order is shown once, and what
            // stays in the map is exactly what level_order does not name.
            by_level.erase(found);
        }
    }
    std::vector<std::string> others;
    others.reserve(by_level.size());
    for (const auto& level : by_level) {
        others.push_back(level.first);
    }
    for (std::string& level : LevelOrder(std::move(others))) {
        // The entries are looked up before `level` is moved from on the next line; the other way
        // round the key would be lost.
        std::vector<std::size_t>& entries = by_level[level];
        levels.push_back({std::move(level), std::move(entries)});
    }
    return levels;
}

std::string CountText(std::size_t count) {
    const std::string digits = std::to_string(count);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the digits from it on make whole groups of three: in
        // 1234567 at index 1 with six left and at index 4 with three. Index 0 is left out, or 123
        // would begin with a comma.
        if (i != 0 && (digits.size() - i) % 3 == 0) {
            text += ',';
        }
        text += digits[i];
    }
    return text;
}

std::string SummaryLine(const DifficultyTable& table, const TableComparison& comparison) {
    return table.name + ": " + CountText(comparison.owned) + " of " +
           CountText(table.entries.size()) + " charts owned (" + CountText(comparison.no_hash) +
           " with no hash)";
}

}  // namespace korvel
