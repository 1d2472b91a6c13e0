// A chart found (ChartEntry): the juke it belongs to, and where it is.
#pragma once

#include <optional>

#include "fs/file_system.h"
#include "text/sjis_text.h"

namespace korvel {

// The juke of charts that lie directly in a first-level folder.
inline constexpr TextView kTopDirectory = "TOP DIRECTORY";

struct ChartEntry {
    // "TOP DIRECTORY", or the name of the first-level folder whose song
    // folder holds the chart; empty in the all-subfolders layout.
    Text juke;
    // The full path as a text: what the page, the clear list and messages use.
    Text path;
    // The native path the chart was found at: the file that is opened, even
    // where two names on disk have one text.
    fs::NativeString native;
    // What the chart was on disk when its folder was listed, where the
    // system told it. It says nothing of the chart later on.
    std::optional<fs::FileIdentity> identity;
};

}  // namespace korvel
