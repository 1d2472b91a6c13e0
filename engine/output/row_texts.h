// The texts of a row in UTF-8, as a person reads them: what the outputs for
// other programs (CSV, JSON, the difficulty table) write.
//
// Names (the juke, the path, the search folder) are written from the native
// names the row keeps, never from their CP932 texts, where a "&#N;" may stand
// for a character CP932 lacks or be what a name holds: a name is written as
// it is where it is Unicode (valid UTF-8 on Linux; UTF-16 without an unpaired
// surrogate on Windows), and otherwise readably, beside its bytes (NativeName).
// A Shift_JIS chart's header values are its bytes as written: a "&#9829;"
// there is what its author typed, the players show those seven characters,
// and so do the outputs; the other charts' values are held in UTF-8 and
// written as they are. A byte that is no character becomes U+FFFD. The
// result is always valid UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "charts/chart_entry.h"
#include "charts/chart_header.h"
#include "fs/file_system.h"
#include "list/chart_row.h"
#include "output/list_layout.h"
#include "text/sjis_text.h"

namespace korvel {

// A native name or path as the outputs write it.
struct NativeName {
    // The name itself, in UTF-8, where it is Unicode; else readable: each
    // name of the path that is no Unicode decoded as the finder reads it
    // (cp932::FromNativeName), with what it cannot read as U+FFFD.
    std::string utf8;
    // Empty where `utf8` is exactly the name. Else the native bytes (on
    // Windows, the UTF-16 in WTF-8: UTF-8 with each unpaired surrogate as
    // the three bytes it would take), percent-encoded: every byte but an
    // ASCII letter, digit, "-", ".", "_", "~" and "/" as "%" and two
    // upper-case hex digits.
    std::string bytes;

    bool Exact() const { return bytes.empty(); }
};

// Native name or path `native` as the outputs write it.
NativeName NativeNameOf(const fs::NativeString& native);

// The juke of `entry` as the outputs write it: the name of the first-level
// folder its path goes through (entry.juke tells which), "TOP DIRECTORY", or
// nothing in the all-subfolders layout. Its bytes are those of the path's
// name, and so a part of the path's bytes where it is not exact.
NativeName JukeOf(const ChartEntry& entry);

// The search folder of `layout` as the outputs write it: its native form,
// else its text read as NameUtf8 reads it.
NativeName FolderOf(const ListLayout& layout);

// The last name of native path `native`: what follows its last separator.
NativeName FileNameOf(const fs::NativeString& native);

// Text name `name` (a juke, a path, a folder) in UTF-8, every "&#N;" that the
// conversion of a name could have made read as its character: for texts
// that have no native form at hand (a folder's text in a message).
std::string NameUtf8(TextView name);

// The last name of path `path` in UTF-8: what follows its last separator,
// or all of it when that is nothing (a root).
std::string FileNameUtf8(TextView path);

// Field `field` of `header` in UTF-8; nothing where the chart lacks it.
std::optional<std::string> ValueUtf8(const ChartHeader& header, std::size_t field);

// A text of a chart read in `encoding` (a header value, a detail) in UTF-8,
// as ValueUtf8 gives a value.
std::string ChartTextUtf8(ChartHeader::Encoding encoding, TextView text);

// The clear mark of a row: "○", "×", or nothing where the run did not look.
std::optional<std::string> ClearMarkUtf8(ClearMark mark);

// The keys `header` lacks, separated by blanks ("#GENRE #ARTIST"); empty
// where it lacks none.
std::string MissingKeysText(const ChartHeader& header);

}  // namespace korvel
