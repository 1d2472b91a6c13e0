#include "chart_entry.h"

#include "file_system.h"

namespace korvel {
namespace {

// True where `rest` begins with a full path: a root, the separator on Linux,
// "X:\" or "\\" on Windows.
bool StartsFullPath(TextView rest) {
#ifdef _WIN32
    if (rest.size() >= 2 && rest[0] == '\\' && rest[1] == '\\') {
        return true;
    }
    const auto letter = static_cast<unsigned char>(rest.empty() ? '\0' : rest[0]);
    return rest.size() >= 3 &&
           ((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')) &&
           rest[1] == ':' && rest[2] == '\\';
#else
    return !rest.empty() && rest[0] == fs::kSeparator;
#endif
}

}  // namespace

ChartEntryParts SplitChartEntry(TextView entry) {
    // A juke name is one folder name, so the marker that ends it stands before
    // the first separator; "\" may be a second byte, hence the character walk.
    for (std::size_t pos = 0; pos < entry.size(); pos += CharLength(entry, pos)) {
        if (entry[pos] == fs::kSeparator) {
            break;
        }
        if (entry.compare(pos, kJukeMarker.size(), kJukeMarker) == 0 &&
            StartsFullPath(entry.substr(pos + kJukeMarker.size()))) {
            return {entry.substr(0, pos), entry.substr(pos + kJukeMarker.size())};
        }
    }
    return {TextView(), entry};
}

}  // namespace korvel
