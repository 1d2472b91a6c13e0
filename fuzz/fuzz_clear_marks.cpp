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
                folder_ = FolderOf("/" + Text(argument));
                break;
            case 'L':
                pending_.emplace_back(argument);
                break;
            case 'A': {
                Text path = folder_.text;
                if (path.back() != '/') {
                    path += '/';
                }
                Mark(path + Text(argument));
                break;
            }
            case 'T':
                Mark(folder_.typed + "/" + Text(argument));
                break;
            case 'P':
                Mark(Text(argument));
                break;
            case 'D': {
                Text line = last_relative_;
                for (const char byte : argument) {
                    Edit(line, static_cast<unsigned char>(byte));
                }
                pending_.push_back(std::move(line));
                break;
            }
            default:
                break;
        }
    }

    void FlushLines() {
        if (pending_.empty()) {
            return;
        }
        lines_.insert(lines_.end(), pending_.begin(), pending_.end());
        clear_list_.AddLines(std::move(pending_));
        pending_.clear();
    }

private:
    void Mark(const Text& path) {
        const TextView relative =
            TextView(path).substr(std::min(PrefixLength(folder_), path.size()));
        Check(korvel::RelativeChartPath(path, folder_.text) == relative,
              "the relative path differs from the plain cut",
              {Shown{"folder", folder_.text}, Shown{"chart path", path}});
        last_relative_ = Text(relative);
        const Text wanted = Fold(relative);
        const auto hit = std::find_if(lines_.begin(), lines_.end(), [&](const Text& line) {
            return Fold(line).compare(0, wanted.size(), wanted) == 0;
        });
        const bool cleared = clear_list_.IsCleared(relative);
        Check(cleared == (hit != lines_.end()), "the clear mark differs from the line-by-line rule",
              {Shown{"folder", folder_.text}, Shown{"chart path", path},
               Shown{"relative", relative}, Shown{"mark", cleared ? "cleared" : "not cleared"},
               Shown{"matching line", hit != lines_.end() ? TextView(*hit) : "(none)"}});
    }

    korvel::ClearList clear_list_;
    korvel::fs::FolderPath folder_ = FolderOf("/");
    Text last_relative_;
    std::vector<Text> lines_;    // every clear line added, as added
    std::vector<Text> pending_;  // L records not yet added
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
