// A comparison (output/against_report.h) as one page for a browser: UTF-8,
// a section per table (its name, how many of its entries are owned, its
// courses), then its levels as against_report.h orders them, each a table of
// its entries: owned or missing, title, artist, where it is, its download
// links.
//
// Every text is escaped. A link is made only of an http: or https: address,
// with rel="noreferrer noopener"; any other address is shown as text. The
// page runs no script and loads nothing: its Content-Security-Policy forbids
// both and allows only its own style, by its hash. Each table's "missing
// first" link reorders its entries by style alone (the :target of an
// anchor), so the missing ones stand at the top of each level.
#pragma once

#include <string>

#include "output/against_report.h"
#include "output/byte_sink.h"

namespace korvel {

void WriteAgainstHtml(const AgainstReport& report, ByteSink& out);
std::string WriteAgainstHtml(const AgainstReport& report);

// `text` with &, <, >, " and ' as character references: safe in an element's
// text and in a quoted attribute.
std::string EscapeHtml(std::string_view text);

}  // namespace korvel
