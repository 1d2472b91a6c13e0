// Where the line reader's bytes come from: a file, or bytes in memory.
#pragma once

#include <cstddef>

namespace korvel {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads up to `size` bytes into `buffer`; 0 at the end. Throws FileError.
    virtual std::size_t Read(char* buffer, std::size_t size) = 0;
};

}  // namespace korvel
