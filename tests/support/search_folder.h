// Paths of the tests as the engine takes them: a folder the user named, a
// chart the search found.
#pragma once

#include <string>

#include "charts/chart_entry.h"
#include "fs/file_system.h"
#include "temp_tree.h"

namespace korvel::testing {

// `folder` (a path of the tests, "" for none) as a search folder, typed as
// its text.
inline fs::FolderPath SearchFolder(const std::string& folder) {
    const fs::NativeString native = ToNative(folder);
    return fs::ResolveFolder(native, fs::PathToText(native));
}

// The entry of the chart at `path` (a path of the tests) in juke `juke`.
inline ChartEntry EntryAt(const std::string& path, const std::string& juke = "") {
    const fs::NativeString native = ToNative(path);
    return ChartEntry{juke, fs::PathToText(native), native, std::nullopt};
}

}  // namespace korvel::testing
