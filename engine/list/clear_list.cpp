#include "list/clear_list.h"

#include <algorithm>
#include <iterator>

#include "fs/text_file.h"

namespace korvel {

namespace {

// Brings a clear line or a relative path to the form they are compared in:
// letters upper-cased, and the other system's separator at a character start
// read as this system's. Both sides are folded alike, so a name holding a
// literal "\" on Linux matches too.
void FoldClearText(Text& text) {
    MakeUpper(text);
    for (std::size_t pos = 0; pos < text.size(); pos += CharLength(text, pos)) {
        if (text[pos] == fs::kForeignSeparator) {
            text[pos] = fs::kSeparator;
        }
    }
}

std::size_t RelativePathStart(TextView folder) {
    const bool ends_in_separator = !folder.empty() && FindLastChar(folder, fs::kSeparator) ==
                                                          static_cast<Pos>(folder.size()) - 1;
    return folder.size() + (ends_in_separator ? 0 : 1);
}

}  // namespace

ClearList::ClearList(TextView folder) : m_relativeStart(RelativePathStart(folder)) {}

ClearList ClearList::Load(const fs::FolderPath& folder) {
    fs::NativeString path = folder.native;
    if (path.empty() || path.back() != fs::kNativeSeparator) {
        path += fs::kNativeSeparator;
    }
    path += fs::NativeString{'c', 'l', 'e', 'a', 'r', '.', 'd', 'a', 't'};
    Text shown = folder.typed;
    shown += fs::kSeparator;
    shown += "clear.dat";
    ClearList list(folder.text);
    list.AddLines(fs::ReadTextLines(path, shown));
    return list;
}

void ClearList::AddLines(std::vector<Text> lines) {
    for (Text& line : lines) {
        FoldClearText(line);
    }
    m_lines.insert(m_lines.end(), std::make_move_iterator(lines.begin()),
                   std::make_move_iterator(lines.end()));
    std::sort(m_lines.begin(), m_lines.end());
}

bool ClearList::IsCleared(TextView relative) const {
    // Asked once for every chart of a run: the folded path reuses its room.
    thread_local Text folded;
    folded.assign(relative);
    FoldClearText(folded);
    const auto line = std::lower_bound(m_lines.begin(), m_lines.end(), folded);
    return line != m_lines.end() && line->compare(0, folded.size(), folded) == 0;
}

ClearMark ClearList::MarkOf(TextView chart_path) const {
    return IsCleared(chart_path.substr(std::min(m_relativeStart, chart_path.size())))
               ? ClearMark::kCleared
               : ClearMark::kNotCleared;
}

}  // namespace korvel
