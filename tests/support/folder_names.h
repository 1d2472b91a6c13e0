// What a folder holds, read directly, apart from the program's own listing.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace korvel::testing {

// The names in `folder`, sorted: what a run left behind there.
inline std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace korvel::testing
