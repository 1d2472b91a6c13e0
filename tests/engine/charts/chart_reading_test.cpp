// Reading a chart with its digests: the digests cover every byte of the file,
// also past the 0x1A that ends its text and through the long lines the
// header reader skips, whatever pieces the source gives; the header is what
// it is without them, and without them the file is read no further than the
// header reader needs.
#include "charts/chart_reading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "text/line_reader.h"

namespace korvel {
namespace {

// Bytes in memory, handed out at most `piece` at a time, counting what was
// read.
class PieceSource : public ByteSource {
public:
    PieceSource(const std::string& bytes, std::size_t piece) : m_bytes(bytes), m_piece(piece) {}
    std::size_t Read(char* buffer, std::size_t size) override {
        const std::size_t count = std::min({size, m_piece, m_bytes.size() - m_at});
        std::copy_n(m_bytes.data() + m_at, count, buffer);
        m_at += count;
        return count;
    }
    std::size_t read() const { return m_at; }

private:
    const std::string& m_bytes;
    std::size_t m_piece;
    std::size_t m_at = 0;
};

ChartHashes DigestOf(const std::string& bytes) {
    ChartDigest digest;
    digest.Add(bytes.data(), bytes.size());
    return digest.Finish();
}

ChartHeader HeaderOf(const std::string& bytes) {
    MemorySource source(bytes);
    return ReadChartHeader(source);
}

void ExpectSameHeader(const ChartHeader& a, const ChartHeader& b) {
    EXPECT_EQ(a.values, b.values);
    EXPECT_EQ(a.found, b.found);
    EXPECT_EQ(a.encoding, b.encoding);
}

TEST(ChartReadingTest, DigestsCoverEveryByteOfTheFile) {
    const std::string notes = "#00111:" + std::string(200000, '1') + "\r\n";
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"plain", "#TITLE t\r\n#PLAYLEVEL 3\r\n#00111:0101\r\n"},
        {"text ended by 0x1A, binary after it", "#TITLE t\r\n\x1A" +
                                                    std::string("\0\xFF\x81#ARTIST no\r\n", 15) +
                                                    std::string(300000, 'z')},
        {"a long note line the header reader skips",
         "#GENRE g\r\n" + notes + "#TITLE after\r\n" + notes},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF#TITLE \xE2\x99\xA5\r\n"},
        {"no line end at all", std::string(150000, '#')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ChartHashes expected = DigestOf(c.bytes);
        for (const std::size_t piece : {std::size_t{1} << 20, std::size_t{4093}, std::size_t{3}}) {
            SCOPED_TRACE(piece);
            PieceSource source(c.bytes, piece);
            const ChartReading reading = ReadChartFile(source, true);
            ASSERT_TRUE(reading.hashes.has_value());
            EXPECT_EQ(reading.hashes->md5, expected.md5);
            EXPECT_EQ(reading.hashes->sha256, expected.sha256);
            EXPECT_EQ(source.read(), c.bytes.size());
            ExpectSameHeader(reading.header, HeaderOf(c.bytes));
        }
    }
}

TEST(ChartReadingTest, WithoutDigestsTheTextIsAllThatIsRead) {
    const std::string chart = "#TITLE t\r\n\x1A" + std::string(std::size_t{1} << 20, 'z');
    PieceSource source(chart, std::size_t{1} << 20);
    const ChartReading reading = ReadChartFile(source, false);
    EXPECT_FALSE(reading.hashes.has_value());
    EXPECT_EQ(reading.header.values[ChartHeader::kTitle], "t");
    EXPECT_LT(source.read(), chart.size());
}

}  // namespace
}  // namespace korvel
