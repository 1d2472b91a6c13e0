#include "chart_finder.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "chart_entry.h"

namespace korvel {
namespace {

constexpr TextView kChartExtension = "bms";

bool EqualsAsciiNoCase(std::string_view name, std::string_view lower) {
    return name.size() == lower.size() &&
           std::equal(name.begin(), name.end(), lower.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
}

// Folders that hold no charts: the recycle bin and BM98's sound folder. Only
// an all-ASCII name can have such a text, and then the text is the native name.
bool IsExcludedFolder(const fs::NativeString& name) {
    return EqualsAsciiNoCase(name, "recycled") || EqualsAsciiNoCase(name, "bm98wav");
}

// A cheap test on the native name that every chart passes: its text then ends
// in the same one-byte characters. Most files of a collection are sounds and
// images, and they are turned away here without converting their names.
bool MayBeChart(const fs::NativeString& name) {
    return EqualsAsciiNoCase(name, kChartExtension) ||
           (name.size() > kChartExtension.size() &&
            name[name.size() - kChartExtension.size() - 1] == '.' &&
            EqualsAsciiNoCase(std::string_view(name).substr(name.size() - kChartExtension.size()),
                              kChartExtension));
}

// The chart rule on the text name: what follows the last "." (at a character
// start), or the whole name without one, lower-cased, is "bms".
bool IsChartName(TextView name) {
    const Pos dot = FindLastChar(name, '.');
    return ToLower(dot == kNotFound ? name : name.substr(static_cast<std::size_t>(dot) + 1)) ==
           kChartExtension;
}

// The last name of text path `path`, "/" found character by character.
TextView LastName(TextView path) {
    const Pos slash = FindLastChar(path, fs::kSeparator);
    return slash == kNotFound ? path : path.substr(static_cast<std::size_t>(slash) + 1);
}

// Text path of `name` inside folder `folder`; the root gives "/" + name.
Text JoinPath(TextView prefix, const Text& folder, TextView name) {
    Text path;
    path.reserve(prefix.size() + folder.size() + 1 + name.size());
    path.append(prefix);
    path.append(folder);
    if (folder.empty() || folder.back() != fs::kSeparator) {
        path += fs::kSeparator;
    }
    path.append(name);
    return path;
}

}  // namespace

// The folders from the scanned folder down to the one being listed, so that a
// link leading back into one of them is not followed round again.
struct CChartFinder::ScanState {
    std::vector<fs::FolderId> path;

    bool Holds(const fs::FolderId& id) const {
        return std::find(path.begin(), path.end(), id) != path.end();
    }
};

void CChartFinder::Reset() {
    m_nCount = 0;
    m_entries.clear();
}

void CChartFinder::Scan(const Text& folder, ScanMode mode) {
    const Text path = fs::AbsoluteFolderText(folder);
    const std::unique_ptr<fs::Folder> opened = fs::Folder::Open(path);
    if (!opened) {
        return;
    }
    // The juke of song-folder charts is the name of the first-level folder:
    // the scanned folder itself in mode 2, its parent in mode 3.
    TextView juke;
    if (mode == kJukeFirstLevel) {
        juke = LastName(path);
    } else if (mode == kJukeSongFolder) {
        const Pos slash = FindLastChar(path, fs::kSeparator);
        juke = LastName(
            TextView(path).substr(0, slash == kNotFound ? 0 : static_cast<std::size_t>(slash)));
    }
    ScanState state;
    state.path.push_back(opened->id());
    ScanFolder(*opened, path, mode, juke, state);
}

void CChartFinder::ScanFolder(fs::Folder& folder, const Text& path, ScanMode mode, TextView juke,
                              ScanState& state) {
    // What stands before the full path of each chart found here.
    Text prefix;
    if (mode == kJukeFirstLevel) {
        prefix.append(kTopDirectory).append(kJukeMarker);
    } else if (mode == kJukeSongFolder) {
        prefix.append(juke).append(kJukeMarker);
    }
    fs::FolderEntry entry;
    while (folder.Next(entry)) {
        if (entry.kind == fs::EntryKind::kFolder) {
            if (mode == kJukeSongFolder || IsExcludedFolder(entry.name)) {
                continue;
            }
            const std::unique_ptr<fs::Folder> sub = folder.OpenSubfolder(entry.name);
            if (!sub || state.Holds(sub->id())) {
                continue;
            }
            const Text name = fs::NameToText(entry.name);
            const Text sub_path = JoinPath(TextView(), path, name);
            state.path.push_back(sub->id());
            switch (mode) {
                case kJukeSearchFolder:
                    ScanFolder(*sub, sub_path, kJukeFirstLevel, name, state);
                    break;
                case kAllSubfolders:
                    ScanFolder(*sub, sub_path, kAllSubfolders, TextView(), state);
                    break;
                case kJukeFirstLevel:
                    ScanFolder(*sub, sub_path, kJukeSongFolder, juke, state);
                    break;
                case kJukeSongFolder:
                    break;
            }
            state.path.pop_back();
        } else if (entry.kind == fs::EntryKind::kFile) {
            if (mode == kJukeSearchFolder || !MayBeChart(entry.name)) {
                continue;
            }
            const Text name = fs::NameToText(entry.name);
            if (!IsChartName(name)) {
                continue;  // e.g. a raw Shift_JIS name whose last lead byte swallows the "."
            }
            m_entries.push_back(JoinPath(prefix, path, name));
            ++m_nCount;
        }
    }
}

void CChartFinder::GatherTopDirectory() {
    // Moving each "TOP DIRECTORY" entry to the front in turn leaves them
    // reversed ahead of the others; one pass places every entry there directly.
    const auto is_top = [](const Text& entry) {
        return StartsWith(entry, kTopDirectory, kTopDirectory.size());
    };
    const auto tops =
        static_cast<std::size_t>(std::count_if(m_entries.begin(), m_entries.end(), is_top));
    if (tops == 0) {
        return;
    }
    std::vector<Text> gathered(m_entries.size());
    std::size_t next_top = tops;
    std::size_t next_other = tops;
    for (Text& entry : m_entries) {
        if (is_top(entry)) {
            gathered[--next_top] = std::move(entry);
        } else {
            gathered[next_other++] = std::move(entry);
        }
    }
    m_entries = std::move(gathered);
}

}  // namespace korvel
