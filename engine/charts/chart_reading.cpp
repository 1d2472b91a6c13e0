#include "charts/chart_reading.h"

#include <memory>
#include <optional>

#include "charts/chart_body.h"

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
    ReadingWants wants;
    wants.hashes = with_hashes;
    return ReadChartFile(source, wants, TextView());
}

ChartReading ReadChartFile(ByteSource& source, const ReadingWants& wants, TextView name) {
    // One per thread, so that its buffers serve chart after chart.
    thread_local ChartBodyReader body;
    ChartReading reading;
    std::optional<HashingSource> hashing;
    ByteSource* read = &source;
    if (wants.hashes) {
        read = &hashing.emplace(source);
    }
    if (wants.details) {
        body.Start();
        reading.header = ReadChartHeader(*read, body);
        reading.details.emplace();
        body.Finish(reading.header.encoding, ChartBodyReader::IsPmsName(name), *reading.details,
                    reading.used_files);
    } else {
        reading.header = ReadChartHeader(*read);
    }
    if (hashing) {
        reading.hashes = hashing->Finish();
    }
    return reading;
}

ChartReading ReadChartAt(const ChartEntry& entry, ReadingWants wants) {
    fs::InputFile file(entry.native, entry.path, fs::InputFile::NoFile::kPassOver);
    if (!file.IsContent()) {
        ChartReading passed_over;
        passed_over.header.passed_over = true;
        return passed_over;
    }
    // Taken after the read alone, the identity of a chart rewritten while it
    // was read would vouch for bytes the file no longer holds.
    std::optional<fs::FileIdentity> before;
    if (wants.identity == IdentityCheck::kSinceListing && entry.identity) {
        before = entry.identity;
    } else if (wants.identity != IdentityCheck::kNone) {
        before = file.Identity();
    }
    ChartReading reading = ReadChartFile(file, wants, entry.path);
    if (before) {
        const std::optional<fs::FileIdentity> after = file.Identity();
        if (after && *after == *before) {
            reading.identity = after;
        }
    }
    return reading;
}

}  // namespace korvel
