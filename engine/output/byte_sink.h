// Where a writer puts its output, piece by piece: a file being saved,
// standard output, or a string. Writers hand over at most a row at a time,
// so no output is ever whole in memory.
#pragma once

#include <string>
#include <string_view>

namespace korvel {

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Appends `bytes`. Throws what the destination throws (FileError).
    virtual void Put(std::string_view bytes) = 0;
};

// Collects the output in a string: for small outputs and tests.
class StringSink final : public ByteSink {
public:
    void Put(std::string_view bytes) override { text.append(bytes); }
    std::string text;
};

}  // namespace korvel
