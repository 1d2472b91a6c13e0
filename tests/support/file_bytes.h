// The bytes of a file, read directly, apart from the program's own reading.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace korvel::testing {

// The bytes of `path`; empty for anything but a regular file (/dev/full reads
// zeros forever).
inline std::string ReadWholeFile(const std::string& path) {
    if (!std::filesystem::is_regular_file(path)) {
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace korvel::testing
