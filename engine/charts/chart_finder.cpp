#include "charts/chart_finder.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "fs/file_error.h"

namespace korvel {
namespace {

// `name` equals the lower-case ASCII `lower`, ASCII letters compared without case.
template <typename Char>
bool EqualsAsciiNoCase(std::basic_string_view<Char> name, std::string_view lower) {
    return name.size() == lower.size() &&
           std::equal(name.begin(), name.end(), lower.begin(), [](Char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<Char>(a - 'A' + 'a') : a) ==
                      static_cast<Char>(b);
           });
}

using NativeView = std::basic_string_view<fs::NativeChar>;

// Folders that hold no charts: the recycle bin and BM98's sound folder. Only
// an all-ASCII name can have such a text, and then the text is the native name.
bool IsExcludedFolder(NativeView name) {
    return EqualsAsciiNoCase(name, "recycled") || EqualsAsciiNoCase(name, "bm98wav");
}

// A cheap test on the native name that every chart passes: its text then ends
// in the same one-byte characters. Most files of a collection are sounds and
// images, and they are turned away here without converting their names.
bool MayBeChart(NativeView name, const ChartExtensions& extensions) {
    for (const std::string& extension : extensions) {
        if (EqualsAsciiNoCase(name, extension) ||
            (name.size() > extension.size() &&
             name[name.size() - extension.size() - 1] == static_cast<fs::NativeChar>('.') &&
             EqualsAsciiNoCase(name.substr(name.size() - extension.size()), extension))) {
            return true;
        }
    }
    return false;
}

// The chart rule on the text name: what follows the last "." (at a character
// start), or the whole name without one, lower-cased, is one of `extensions`.
bool IsChartName(TextView name, const ChartExtensions& extensions) {
    const Pos dot = FindLastChar(name, '.');
    const Text extension =
        ToLower(dot == kNotFound ? name : name.substr(static_cast<std::size_t>(dot) + 1));
    return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

// The last name of text path `path`, the separator found character by character.
TextView LastName(TextView path) {
    const Pos separator = FindLastChar(path, fs::kSeparator);
    return separator == kNotFound ? path : path.substr(static_cast<std::size_t>(separator) + 1);
}

// The juke of the charts in song folder `path`: the name of the folder that
// holds it, taken from the text path. (A raw name ending in a lone lead byte
// hides the separator after it; the juke then comes out as the name above,
// which is odd but keeps every entry one the list run can split and open.)
TextView JukeOfSongFolder(TextView path) {
    const Pos separator = FindLastChar(path, fs::kSeparator);
    return LastName(
        path.substr(0, separator == kNotFound ? 0 : static_cast<std::size_t>(separator)));
}

// Character-aware: on Windows the separator "\\" is 0x5C, the second byte
// of characters such as ソ (83 5C), and a folder so named ends in one.
bool EndsInSeparator(TextView folder) {
    return !folder.empty() &&
           FindLastChar(folder, fs::kSeparator) == static_cast<Pos>(folder.size()) - 1;
}

// The key names are sorted by: one-byte a-z as A-Z, character by character.
Text FoldForOrder(TextView name) {
    Text folded(name);
    for (std::size_t pos = 0; pos < folded.size(); pos += CharLength(folded, pos)) {
        if (folded[pos] >= 'a' && folded[pos] <= 'z') {
            folded[pos] = static_cast<char>(folded[pos] - 'a' + 'A');
        }
    }
    return folded;
}

// A folder to enter or a chart, as found in the folder being scanned.
struct Candidate {
    Text key;   // FoldForOrder(name)
    Text name;  // the text name
    fs::NativeString native;
    bool is_folder = false;
    std::optional<fs::FileIdentity> identity;  // of a chart, where the system told it
};

bool CandidateOrder(const Candidate& a, const Candidate& b) {
    if (a.key != b.key) {
        return a.key < b.key;
    }
    if (a.name != b.name) {
        return a.name < b.name;
    }
    return a.native < b.native;  // two names on disk with one text
}

}  // namespace

const ChartExtensions& BmsExtensions() {
    static const ChartExtensions extensions = {"bms"};
    return extensions;
}

const ChartExtensions& AllChartExtensions() {
    static const ChartExtensions extensions = {"bms", "bme", "bml", "pms"};
    return extensions;
}

bool NameOrder(TextView a, TextView b) {
    const Text key_a = FoldForOrder(a);
    const Text key_b = FoldForOrder(b);
    return key_a != key_b ? key_a < key_b : a < b;
}

namespace {

// One scan: the trail of open folders, the text path beside its native one,
// and for each folder on the trail what is left to do in it. The walk keeps
// this stack itself, so a tree of any depth neither exhausts the thread's
// stack nor copies a path per level.
struct Walk {
    // A folder on the trail: its mode, the juke of its charts, and the
    // folders to enter and charts it holds, taken from `next` on.
    struct Frame {
        ScanMode mode = ScanMode::kAllSubfolders;
        Text juke;
        std::vector<Candidate> candidates;
        std::size_t next = 0;
    };

    const ChartExtensions& extensions;
    const ScanObserver& observer;
    std::vector<ChartEntry>& entries;
    fs::FolderTrail trail;
    Text path;  // text path of the innermost folder
    // Only the search folder's text can end in a separator ("/", "C:\\").
    // Told once, character by character: on Windows a folder named ソ
    // (83 5C) ends in the separator's byte, yet needs one after it.
    bool root_ends_in_separator = false;
    std::vector<Frame> frames;
    std::vector<std::size_t> path_ends;  // the length of `path` at each frame

    // `path` takes a separator before a name added to it.
    bool NeedsSeparator() const { return frames.size() > 1 || !root_ends_in_separator; }

    void Report(SkippedFolder::Reason reason, const Text& folder, int error) const {
        if (observer.skipped) {
            observer.skipped(SkippedFolder{reason, folder, error});
        }
    }

    // The folders to enter and the charts of the innermost folder, in name
    // order. A failure part way is reported, what was listed still scanned;
    // `error_out` gets the error number of a failure, 0 when there was none.
    std::vector<Candidate> ListCandidates(ScanMode mode, int& error_out) {
        const auto wanted = [&](const fs::FolderEntry& entry) {
            if (entry.kind == fs::EntryKind::kFolder) {
                return mode != ScanMode::kJukeSongFolder && !IsExcludedFolder(entry.name);
            }
            return entry.kind == fs::EntryKind::kFile && mode != ScanMode::kJukeSearchFolder &&
                   MayBeChart(entry.name, extensions);
        };
        // Beside the folder's descriptor a chart's identity costs far less
        // than by its whole path later.
        fs::FolderTrail::Listing listing = trail.List(wanted, true);
        error_out = listing.error;
        std::vector<Candidate> candidates;
        candidates.reserve(listing.entries.size());
        for (fs::FolderEntry& entry : listing.entries) {
            Text name = fs::NameToText(entry.name);
            const bool is_folder = entry.kind == fs::EntryKind::kFolder;
            // e.g. a raw Shift_JIS name whose last lead byte swallows the "."
            if (!is_folder && !IsChartName(name, extensions)) {
                continue;
            }
            Text key = FoldForOrder(name);
            candidates.push_back(Candidate{std::move(key), std::move(name), std::move(entry.name),
                                           is_folder, entry.identity});
        }
        std::sort(candidates.begin(), candidates.end(), CandidateOrder);
        return candidates;
    }

    // Makes the innermost folder of the trail, whose text path is `path`, the
    // top frame, scanned in `mode`. Throws FileError naming `shown` when the
    // listing failed for want of descriptors or memory, or failed at all and
    // `first` (the search folder, which is never skipped).
    void Push(ScanMode mode, bool first, const Text& shown) {
        Frame frame;
        frame.mode = mode;
        if (mode == ScanMode::kJukeFirstLevel) {
            frame.juke = kTopDirectory;
        } else if (mode == ScanMode::kJukeSongFolder) {
            frame.juke = Text(JukeOfSongFolder(path));
        }
        int error = 0;
        frame.candidates = ListCandidates(mode, error);
        if (error != 0) {
            if (first || fs::IsResourceShortage(error)) {
                throw FileError::FromOsError(error, shown);
            }
            Report(SkippedFolder::Reason::kUnreadable, path, error);
        }
        frames.push_back(std::move(frame));
        path_ends.push_back(path.size());
    }

    // The mode of a subfolder of a folder scanned in `mode`.
    static ScanMode ModeBelow(ScanMode mode) {
        switch (mode) {
            case ScanMode::kJukeSearchFolder:
                return ScanMode::kJukeFirstLevel;
            case ScanMode::kJukeFirstLevel:
                return ScanMode::kJukeSongFolder;
            default:
                return ScanMode::kAllSubfolders;
        }
    }

    // Enters subfolder `sub` of the innermost folder and pushes its frame;
    // a folder not entered is reported.
    void Enter(const Candidate& sub, ScanMode mode) {
        // In place: a copy of the whole path per level would cost the
        // square of the depth.
        const std::size_t parent_length = path.size();
        if (NeedsSeparator()) {
            path += fs::kSeparator;
        }
        path += sub.name;
        const fs::FolderTrail::Entered entered = trail.Enter(sub.native);
        switch (entered.step) {
            case fs::FolderTrail::Step::kEntered:
                Push(ModeBelow(mode), false, path);
                return;
            case fs::FolderTrail::Step::kAlreadyOnTrail:
                Report(SkippedFolder::Reason::kLinkLoop, path, 0);
                break;
            case fs::FolderTrail::Step::kAlreadyEntered:
                Report(SkippedFolder::Reason::kAlreadyScanned, path, 0);
                break;
            case fs::FolderTrail::Step::kLinkWithin:
                Report(SkippedFolder::Reason::kLinkWithin, path, 0);
                break;
            case fs::FolderTrail::Step::kVirtualFileSystem:
                Report(SkippedFolder::Reason::kVirtualFileSystem, path, 0);
                break;
            default:
                if (fs::IsResourceShortage(entered.error)) {
                    throw FileError::FromOsError(entered.error, path);
                }
                Report(SkippedFolder::Reason::kUnreadable, path, entered.error);
                break;
        }
        path.resize(parent_length);
    }

    // Scans every frame to its end, depth first; false when the observer
    // stopped the scan.
    bool Run() {
        while (!frames.empty()) {
            Frame& frame = frames.back();
            if (frame.next == frame.candidates.size()) {
                // A folder is done when everything below it is.
                if (observer.progress &&
                    !observer.progress(static_cast<std::int32_t>(entries.size()))) {
                    return false;
                }
                frames.pop_back();
                path_ends.pop_back();
                if (!frames.empty()) {
                    trail.Leave();
                    path.resize(path_ends.back());
                }
                continue;
            }
            const Candidate& candidate = frame.candidates[frame.next++];
            if (candidate.is_folder) {
                Enter(candidate, frame.mode);  // may move `frames`
                continue;
            }
            ChartEntry entry;
            entry.juke = frame.juke;
            entry.path.reserve(path.size() + 1 + candidate.name.size());
            entry.path = path;
            if (NeedsSeparator()) {
                entry.path += fs::kSeparator;
            }
            entry.path += candidate.name;
            // Built in a string of its exact size: a copy grown by a name
            // would keep up to twice the room for every chart of the run.
            const fs::NativeString& folder = trail.Path();
            const bool separate = folder.back() != fs::kNativeSeparator;
            entry.native.reserve(folder.size() + (separate ? 1 : 0) + candidate.native.size());
            entry.native = folder;
            if (separate) {
                entry.native += fs::kNativeSeparator;
            }
            entry.native += candidate.native;
            entry.identity = candidate.identity;
            entries.push_back(std::move(entry));
        }
        return true;
    }
};

}  // namespace

FoundCharts FindCharts(const fs::FolderPath& folder, const FindOptions& options,
                       const ScanObserver& observer) {
    FoundCharts found;
    if (folder.native.empty()) {
        return found;
    }
    Walk walk{options.extensions,
              observer,
              found.entries,
              {},
              folder.text,
              EndsInSeparator(folder.text),
              {},
              {}};
    const fs::FolderTrail::Entered entered = walk.trail.EnterFirst(folder.native);
    switch (entered.step) {
        case fs::FolderTrail::Step::kEntered:
            break;
        case fs::FolderTrail::Step::kMissing:
            throw FileError(FileError::Cause::kFileNotFound, folder.typed, entered.error);
        case fs::FolderTrail::Step::kNotAFolder:
            throw FileError(FileError::Cause::kBadPath, folder.typed, entered.error);
        default:
            // No permission, a link loop, a name too long: the folder asked
            // for cannot be searched, and "0 charts" would be a lie.
            throw FileError::FromOsError(entered.error, folder.typed);
    }
    walk.Push(options.mode, true, folder.typed);
    found.stopped = !walk.Run();
    return found;
}

void GatherTopDirectory(std::vector<ChartEntry>& entries) {
    // Moving each "TOP DIRECTORY" entry to the front in turn leaves them
    // reversed ahead of the others; one pass places every entry there directly.
    // Every juke whose first 13 bytes are "TOP DIRECTORY" counts: a
    // first-level folder named "TOP DIRECTORYX" is gathered too.
    const auto is_top = [](const ChartEntry& entry) {
        return StartsWith(entry.juke, kTopDirectory, kTopDirectory.size());
    };
    const auto tops =
        static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), is_top));
    if (tops == 0) {
        return;
    }
    std::vector<ChartEntry> gathered(entries.size());
    std::size_t next_top = tops;
    std::size_t next_other = tops;
    for (ChartEntry& entry : entries) {
        if (is_top(entry)) {
            gathered[--next_top] = std::move(entry);
        } else {
            gathered[next_other++] = std::move(entry);
        }
    }
    entries = std::move(gathered);
}

}  // namespace korvel
