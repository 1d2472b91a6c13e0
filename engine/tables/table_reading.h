// Reading a difficulty table from where the player names it: an http(s)
// address or a local path, of the table's page (its bmstable meta names the
// header) or of the header itself.
#pragma once

#include <functional>
#include <string>

#include "tables/difficulty_table.h"

namespace korvel {

struct TableReadOptions {
    // Only copies kept from earlier fetches; nothing is fetched.
    bool offline = false;
    // Told each warning, one line of UTF-8 text (a kept copy used in place
    // of a fetch that failed, with its age).
    std::function<void(const std::string& warning)> warn;
};

// Reads the table `source` names, fetching what it names over the network
// where it is an address. Throws TableError, whose message names the table,
// the file and the place, or the address and the cause.
DifficultyTable ReadDifficultyTable(const std::string& source, const TableReadOptions& options);

}  // namespace korvel
