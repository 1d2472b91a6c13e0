// Reading CP949 and GBK through the platform's converter, a character at a
// time, with stray bytes counted.
#include "text/code_page.h"

#include <gtest/gtest.h>

#include <string_view>

namespace korvel {
namespace {

using cp932::CodePage;

TEST(CodePage, ReadsEachCharacterAndCountsStrayBytes) {
    const struct {
        const char* name;
        CodePage page;
        std::string_view bytes;
        // The expected text is in CP932 bytes: 凋, F0 BD in CP949, becomes 92 9C. A character CP932
        // lacks becomes a decimal reference, as 한 becomes &#54620;.
        TextView text;
        // Counts bytes, not characters. The empty cell A2 E8 gives 2, with a U+FFFD reference
        // (65533) for each byte. For B0 before a blank only the lead byte is stray: the blank must
        // survive as itself, not be swallowed as a second byte.
        std::size_t stray;
    } cases[] = {
        {"ASCII", CodePage::kCp949, "#TITLE a&b", "#TITLE a&b", 0},
        {"Hangul", CodePage::kCp949, "\xC7\xD1\xB1\xB9", "&#54620;&#44397;", 0},  // 한국
        {"extension syllable", CodePage::kCp949, "\x81\x41", "&#44034;", 0},      // 갂
        {"Hanja CP932 has", CodePage::kCp949, "\xF0\xBD", "\x92\x9C", 0},         // 凋
        {"full-width symbols", CodePage::kCp949, "\xA1\xDA\xA3\xA1", "\x81\x9A\x81\x49", 0},  // ★！
        {"a cell left empty", CodePage::kCp949, "\xA2\xE8x", "&#65533;&#65533;x", 2},
        {"a lead byte at the end", CodePage::kCp949, "a\xB0", "a&#65533;", 1},
        {"a lead byte before a blank", CodePage::kCp949, "\xB0 a", "&#65533; a", 1},
        {"GBK", CodePage::kGbk, "\xD6\xD0\xCE\xC4", "\x92\x86\x95\xB6", 0},   // 中文
        {"GBK that CP932 lacks", CodePage::kGbk, "\xD5\x66", "&#35498;", 0},  // 說
        {"no GBK byte", CodePage::kGbk, "\xFF", "&#65533;", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const cp932::CodePageText read = cp932::FromCodePage(c.page, c.bytes);
        EXPECT_EQ(read.text, c.text);
        EXPECT_EQ(read.stray_bytes, c.stray);
    }
}

}  // namespace
}  // namespace korvel
