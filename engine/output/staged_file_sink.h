// The sink of a file being saved: what a writer hands over goes into the
// file's staged copy, which the saver commits once the writer is done.
#pragma once

#include <string_view>

#include "fs/staged_file.h"
#include "output/byte_sink.h"

namespace korvel {

class StagedFileSink final : public ByteSink {
public:
    explicit StagedFileSink(fs::StagedFile& file) : m_file(file) {}
    void Put(std::string_view bytes) override { m_file.Write(bytes); }

private:
    fs::StagedFile& m_file;
};

}  // namespace korvel
