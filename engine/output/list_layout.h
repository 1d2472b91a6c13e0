// How a list's rows are laid out in the outputs: what every writer needs to
// know about the run beyond the rows themselves.
#pragma once

#include "fs/file_system.h"
#include "text/sjis_text.h"

namespace korvel {

struct ListLayout {
    Text folder;              // the search folder's text (JSON's "folder", a table's name)
    bool subfolders = false;  // the rows come from an all-subfolders search
    bool show_clear = false;  // the page has a CLEAR column
    bool by_juke = false;     // the page has one table per juke, under a heading
    bool hashes = false;      // CSV and JSON have the md5 and sha256 fields
    // CSV, JSON and a table's data.json have the details' fields
    // (output/detail_fields.h)
    bool details = false;
    // The search folder as opened, whose name the outputs for other programs
    // write (row_texts.h); where it is not given, they write the text's.
    fs::NativeString native_folder{};
};

}  // namespace korvel
