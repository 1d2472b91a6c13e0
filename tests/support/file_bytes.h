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
    // u8path: on Windows the tests' paths are UTF-8; elsewhere it keeps the bytes.
    const std::filesystem::path native = std::filesystem::u8path(path);
    if (!std::filesystem::is_regular_file(native)) {
        return {};
    }
    std::ifstream in(native, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace korvel::testing
