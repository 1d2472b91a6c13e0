// A row's texts in UTF-8: names get the characters their references stand
// for; a header value does so only where the chart was converted into text.
#include "output/row_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "chart_rows.h"
#include "fs/file_system.h"

namespace korvel {
namespace {

using namespace korvel::testing;

TEST(RowTextsTest, FileNames) {
    const std::string sep(1, fs::kSeparator);
    const struct {
        Text path;
        std::string name;
    } cases[] = {
        {sep + "c" + sep + "J" + sep + "a&#9829;.bms", "a♥.bms"},
        {sep + "c" + sep + "\x96\xE9.bms", "夜.bms"},  // 夜
        {"chart.bms", "chart.bms"},
        {sep, sep},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileNameUtf8(c.path), c.name) << c.path;
    }
    // "\" as the second byte of ソ (83 5C) is no separator on Windows.
    EXPECT_EQ(FileNameUtf8("\x83\x5C"), "ソ");
}

TEST(RowTextsTest, ValuesByEncoding) {
    RowValues values;
    values.title = Text("&#9829;\x96\xE9");
    values.genre = kLacks;
    const ChartRow sjis = MakeRow("J", "/a", values, ChartHeader::Encoding::kShiftJis);
    values.title = Text("&#9829;夜♥");
    const ChartRow utf8 = MakeRow("J", "/a", values, ChartHeader::Encoding::kUtf8);
    const ChartRow korean = MakeRow("J", "/a", values, ChartHeader::Encoding::kCp949);
    EXPECT_EQ(ValueUtf8(sjis.header, ChartHeader::kTitle), "&#9829;夜");
    // Held in UTF-8: a reference there is what the chart says.
    EXPECT_EQ(ValueUtf8(utf8.header, ChartHeader::kTitle), "&#9829;夜♥");
    EXPECT_EQ(ValueUtf8(korean.header, ChartHeader::kTitle), "&#9829;夜♥");
    // The page's text of them: CP932, a reference for what CP932 lacks.
    EXPECT_EQ(ValueText(utf8.header, ChartHeader::kTitle), "&#9829;\x96\xE9&#9829;");
    EXPECT_EQ(ValueText(sjis.header, ChartHeader::kTitle), "&#9829;\x96\xE9");
    EXPECT_EQ(ValueUtf8(sjis.header, ChartHeader::kGenre), std::nullopt);
    EXPECT_EQ(MissingKeysText(sjis.header), "#GENRE");
    EXPECT_EQ(MissingKeysText(MakeRow("J", "/a").header), "");
    EXPECT_EQ(ClearMarkUtf8(ClearMark::kNone), std::nullopt);
    EXPECT_EQ(ClearMarkUtf8(ClearMark::kCleared), "○");
    EXPECT_EQ(ClearMarkUtf8(ClearMark::kNotCleared), "×");
}

// Names come from the native path: twins whose texts are one stay apart,
// and a name that is no Unicode is shown readably beside its bytes.
TEST(RowTextsTest, NamesFromTheNativePath) {
    const std::string sep(1, fs::kSeparator);
    ChartEntry entry;
    entry.juke = "x&#9829;";
    entry.path = sep + "c" + sep + "x&#9829;" + sep + "S" + sep + "a.bms";
    entry.native = NativeOfUtf8(entry.path);
    EXPECT_EQ(NativeNameOf(entry.native).utf8, entry.path);
    EXPECT_TRUE(NativeNameOf(entry.native).Exact());
    EXPECT_EQ(JukeOf(entry).utf8, "x&#9829;");
    EXPECT_EQ(FileNameOf(entry.native).utf8, "a.bms");
    entry.native = NativeOf(entry.path);
    EXPECT_EQ(JukeOf(entry).utf8, "x♥");
    EXPECT_EQ(NativeNameOf(entry.native).utf8, sep + "c" + sep + "x♥" + sep + "S" + sep + "a.bms");
    // The juke of the charts of a first-level folder, and of none.
    entry.juke = Text(kTopDirectory);
    EXPECT_EQ(JukeOf(entry).utf8, "TOP DIRECTORY");
    entry.juke.clear();
    EXPECT_EQ(JukeOf(entry).utf8, "");
#ifndef _WIN32
    // Raw Shift_JIS names, and bytes that are neither.
    entry.juke = "\x96\xE9";
    entry.native = "/c/\x96\xE9/\x82\xA0/a b.bms";
    EXPECT_EQ(JukeOf(entry).utf8, "夜");
    const NativeName path = NativeNameOf(entry.native);
    EXPECT_EQ(path.utf8, "/c/夜/あ/a b.bms");
    EXPECT_FALSE(path.Exact());
    EXPECT_EQ(path.bytes, "/c/%96%E9/%82%A0/a%20b.bms");
    EXPECT_EQ(NativeNameOf("/\xFF.bms").utf8, "/\xEF\xBF\xBD.bms");
#else
    // An unpaired surrogate: WTF-8 bytes.
    const NativeName lone = NativeNameOf(L"C:\\a\xD800.bms");
    EXPECT_EQ(lone.utf8, "C:\\a\xEF\xBF\xBD.bms");
    EXPECT_EQ(lone.bytes, "C%3A%5Ca%ED%A0%80.bms");
    EXPECT_TRUE(NativeNameOf(L"C:\\\xD83C\xDFB5.bms").Exact());
#endif
}

}  // namespace
}  // namespace korvel
