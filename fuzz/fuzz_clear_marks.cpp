// Clear lines and clear marks against the plain rule: a chart is cleared when
// its path relative to the search folder is the beginning of some clear line,
// both compared upper-cased (ASCII and full-width Latin, character by
// character) and with "\" at a character start read as "/". The relative path
// is the chart path without as many leading bytes as the folder's absolute
// form and the separator after it take (none after the root "/").
//
// Input: records separated by LF, each an operation byte and its argument:
//   F  the search folder: "/" and the argument (absolute, so the working
//      folder never matters; "..", "." and doubled separators allowed)
//   L  a clear line; consecutive L records are added in one call
//   A  a chart at the folder's absolute text, "/" and the argument
//   T  a chart at the folder as typed, "/" and the argument
//   P  a chart at the argument itself
//   D  a clear line made from the last chart's relative path, each argument
//      byte one edit: flip the letter case of a character, swap "/" and "\",
//      drop the last character, or append a byte
// Every chart is looked up in the clear list at once, and the mark must be
// the one the plain rule gives.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fs/file_system.h"
#include "fuzz_support.h"
#include "list/clear_list.h"

namespace {

using korvel::Text;
using korvel::TextView;
using korvel::fuzz::Check;
using korvel::fuzz::Shown;

// Upper-cased, and "\" at a character start read as "/".
Text Fold(TextView text) {
    Text folded = korvel::fuzz::RefUpper(text);
    for (const std::size_t pos : korvel::fuzz::CharStarts(folded)) {
        if (folded[pos] == '\\') {
            folded[pos] = '/';
        }
    }
    return folded;
}

// What the absolute form of a folder must look like: "/" alone, or names
// after single separators, none of them "." or "..", no separator at the end.
void CheckAbsolute(TextView typed, TextView absolute) {
    const auto shown = {Shown{"folder", typed}, Shown{"absolute form", absolute}};
    Check(!absolute.empty() && absolute.front() == '/', "absolute form without a root", shown);
    if (absolute.size() == 1) {
        return;
    }
    for (const TextView name : korvel::fuzz::SplitAt(absolute.substr(1), '/')) {
        Check(!name.empty() && name != "." && name != "..",
              "absolute form holds an empty name, \".\" or \"..\"", shown);
    }
}

// The byte length of the part of a chart path that the search folder takes.
std::size_t PrefixLength(const korvel::fs::FolderPath& folder) {
    CheckAbsolute(folder.typed, folder.text);
    return folder.text.size() + (folder.text.back() == '/' ? 0 : 1);
}

korvel::fs::FolderPath FolderOf(const Text& typed) {
    return korvel::fs::ResolveFolder(typed, typed);
}

// One edit of a derived clear line, chosen by `byte`.
void Edit(Text& line, unsigned char byte) {
    const std::vector<std::size_t> starts = korvel::fuzz::CharStarts(line);
    const std::size_t chosen = starts.empty() ? 0 : starts[(byte >> 2) % starts.size()];
    switch (byte & 3u) {
        case 0:
            if (!starts.empty()) {
                const Text piece = line.substr(chosen, korvel::fuzz::RefCharLength(line, chosen));
                const Text upper = korvel::fuzz::RefUpper(piece);
                line.replace(chosen, piece.size(),
                             upper == piece ? korvel::fuzz::RefLower(piece) : upper);
            }
            break;
        case 1:
            if (!starts.empty() && (line[chosen] == '/' || line[chosen] == '\\')) {
                line[chosen] = line[chosen] == '/' ? '\\' : '/';
            }
            break;
        case 2:
            if (!starts.empty()) {
                line.resize(starts.back());
            }
            break;
        default:
            line += static_cast<char>(byte >> 2 | 0x20);
            break;
    }
}

class Run {
public:
    void Do(char op, TextView argument) {
        if (op != 'L') {
            FlushLines();
        }
        switch (op) {
            case 'F':
                m_folder = FolderOf("/" + Text(argument));
                m_folderList = korvel::ClearList(m_folder.text);
                m_folderList.AddLines(m_lines);
                break;
            case 'L':
                m_pending.emplace_back(argument);
                break;
            case 'A': {
                Text path = m_folder.text;
                if (path.back() != '/') {
                    path += '/';
                }
                Mark(path + Text(argument));
                break;
            }
            case 'T':
                Mark(m_folder.typed + "/" + Text(argument));
                break;
            case 'P':
                Mark(Text(argument));
                break;
            case 'D': {
                Text line = m_lastRelative;
                for (const char byte : argument) {
                    Edit(line, static_cast<unsigned char>(byte));
                }
                m_pending.push_back(std::move(line));
                break;
            }
            default:
                break;
        }
    }

    void FlushLines() {
        if (m_pending.empty()) {
            return;
        }
        m_lines.insert(m_lines.end(), m_pending.begin(), m_pending.end());
        m_folderList.AddLines(m_pending);
        m_clearList.AddLines(std::move(m_pending));
        m_pending.clear();
    }

private:
    void Mark(const Text& path) {
        const TextView relative =
            TextView(path).substr(std::min(PrefixLength(m_folder), path.size()));
        m_lastRelative = Text(relative);
        const Text wanted = Fold(relative);
        const auto hit = std::find_if(m_lines.begin(), m_lines.end(), [&](const Text& line) {
            return Fold(line).compare(0, wanted.size(), wanted) == 0;
        });
        const bool cleared = m_clearList.IsCleared(relative);
        Check(cleared == (hit != m_lines.end()),
              "the clear mark differs from the line-by-line rule",
              {Shown{"folder", m_folder.text}, Shown{"chart path", path},
               Shown{"relative", relative}, Shown{"mark", cleared ? "cleared" : "not cleared"},
               Shown{"matching line", hit != m_lines.end() ? TextView(*hit) : "(none)"}});
        Check(m_folderList.MarkOf(path) ==
                  (cleared ? korvel::ClearMark::kCleared : korvel::ClearMark::kNotCleared),
              "the mark of the chart path differs from the mark of the plain cut",
              {Shown{"folder", m_folder.text}, Shown{"chart path", path}});
    }

    korvel::ClearList m_clearList;        // relative paths
    korvel::ClearList m_folderList{"/"};  // the same lines, for the charts of m_folder
    korvel::fs::FolderPath m_folder = FolderOf("/");
    Text m_lastRelative;
    std::vector<Text> m_lines;    // every clear line added, as added
    std::vector<Text> m_pending;  // L records not yet added
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const TextView input(reinterpret_cast<const char*>(data), size);
    Run run;
    for (const TextView record : korvel::fuzz::SplitAt(input, '\n')) {
        if (!record.empty()) {
            run.Do(record.front(), record.substr(1));
        }
    }
    run.FlushLines();
    return 0;
}
