// TableError: a difficulty table that cannot be read, fetched or understood.
#pragma once

#include <stdexcept>
#include <string>

namespace korvel {

// The line TableError would say, for a warning of the same shape: control
// characters in it shown as \xNN, so that no table can reach the terminal.
std::string TableMessage(const std::string& table, const std::string& file,
                         const std::string& place, const std::string& problem);

class TableError : public std::runtime_error {
public:
    // The message names the table as the user gave it (`table`), the file
    // the fault is in (an address or a path), the place in that file where
    // there is one ("line 3, column 7", "entry 12, \"level\"") and the fault:
    // "table T: F: PLACE: PROBLEM". The place is left out when empty, and the
    // file where it is the table itself.
    TableError(const std::string& table, const std::string& file, const std::string& place,
               const std::string& problem);
};

}  // namespace korvel
