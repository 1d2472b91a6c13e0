#include "charts/chart_reading.h"

#include <memory>

namespace korvel {

namespace {

// Passes the bytes of a source on, adding each to the digests as it goes by.
class HashingSource : public ByteSource {
public:
    explicit HashingSource(ByteSource& source) : m_source(source) {}

    std::size_t Read(char* buffer, std::size_t size) override {
        const std::size_t count = m_source.Read(buffer, size);
        m_digest.Add(buffer, count);
        m_atEnd = count == 0 && size > 0;
        return count;
    }

    // Reads what the header reader left unread, then gives the digests.
    ChartHashes Finish() {
        if (!m_atEnd) {
            constexpr std::size_t kChunkSize = std::size_t{64} * 1024;
            const std::unique_ptr<char[]> rest(new char[kChunkSize]);
            while (Read(rest.get(), kChunkSize) > 0) {
            }
        }
        return m_digest.Finish();
    }

private:
    ByteSource& m_source;
    ChartDigest m_digest;
    bool m_atEnd = false;
};

}  // namespace

ChartReading ReadChartFile(ByteSource& source, bool with_hashes) {
    ChartReading reading;
    if (!with_hashes) {
        reading.header = ReadChartHeader(source);
        return reading;
    }
    HashingSource hashing(source);
    reading.header = ReadChartHeader(hashing);
    reading.hashes = hashing.Finish();
    return reading;
}

ChartReading ReadChartAt(const ChartEntry& entry, bool with_hashes) {
    fs::InputFile file(entry.native, entry.path, fs::InputFile::NoFile::kPassOver);
    if (!file.IsContent()) {
        ChartReading passed_over;
        passed_over.header.passed_over = true;
        return passed_over;
    }
    ChartReading reading = ReadChartFile(file, with_hashes);
    reading.identity = file.Identity();
    return reading;
}

}  // namespace korvel
