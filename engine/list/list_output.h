// A list run's rows in the format chosen for them: the one choice the window's
// save and korvel-list both make.
#pragma once

#include <string>

#include "list/list_run.h"

namespace korvel {

enum class ListFormat {
    kPage,  // the list page: HTML, Shift_JIS (list/page_writer.h)
    kCsv,   // list/csv_writer.h
    kJson,  // list/json_writer.h
};

// `list` in `format`, with the md5 and sha256 fields of CSV and JSON when
// `hashes` (the run must then have been asked for them).
std::string WriteList(const ListResult& list, ListFormat format, bool hashes = false);

}  // namespace korvel
