#include "chart_entry.h"

#include "file_system.h"

namespace korvel {

ChartEntryParts SplitChartEntry(TextView entry) {
    // A juke name is one folder name, so the marker that ends it stands before
    // the first separator; "\" may be a second byte, hence the character walk.
    for (std::size_t pos = 0; pos < entry.size(); pos += CharLength(entry, pos)) {
        if (entry[pos] == fs::kSeparator) {
            break;
        }
        if (entry.compare(pos, kJukeMarker.size(), kJukeMarker) == 0 &&
            fs::StartsFullPath(entry.substr(pos + kJukeMarker.size()))) {
            return {entry.substr(0, pos), entry.substr(pos + kJukeMarker.size())};
        }
    }
    return {TextView(), entry};
}

}  // namespace korvel
