// The program's string resources, as UTF-8 data.
#pragma once

#include <string_view>

namespace korvel::res {

// The string `id` in UTF-8; empty for an id the program does not have.
std::string_view FindString(int id);

}  // namespace korvel::res
