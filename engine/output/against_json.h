// A comparison (output/against_report.h) as JSON, for scripts: UTF-8, one
// object
//   {"generator": "KORVEL <version>", "folder": the collection's folder,
//    "tables": [table, ...]}
// each table
//   {"name", "symbol", "source" (as the user gave it),
//    "fetched" (ISO 8601, UTC; null for a local file), "level_order",
//    "owned", "total", "entries": [entry, ...], "courses": [course, ...]}
// each entry, in the table's order
//   {"level", "title", "artist", "md5", "sha256" (lower-case hex, null where
//    the entry has none), "url", "url_diff", "owned" (true or false),
//    "paths" (where its charts are, relative to the folder)}
// and each course {"name", "owned", "total", "missing": [digests]}.
// Laid out as nlohmann-json's dump with an indent of 2 lays it out, but
// written entry by entry; a byte that is no UTF-8 becomes U+FFFD. Lines end
// in LF.
#pragma once

#include <string>

#include "output/against_report.h"
#include "output/byte_sink.h"

namespace korvel {

void WriteAgainstJson(const AgainstReport& report, ByteSink& out);
std::string WriteAgainstJson(const AgainstReport& report);

}  // namespace korvel
