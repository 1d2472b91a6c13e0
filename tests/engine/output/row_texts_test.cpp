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
    const ChartRow utf8 = MakeRow("J", "/a", values, ChartHeader::Encoding::kUtf8);
    EXPECT_EQ(ValueUtf8(sjis.header, ChartHeader::kTitle), "&#9829;夜");
    EXPECT_EQ(ValueUtf8(utf8.header, ChartHeader::kTitle), "♥夜");
    EXPECT_EQ(ValueUtf8(sjis.header, ChartHeader::kGenre), std::nullopt);
    EXPECT_EQ(MissingKeysText(sjis.header), "#GENRE");
    EXPECT_EQ(MissingKeysText(MakeRow("J", "/a").header), "");
    EXPECT_EQ(ClearMarkUtf8(ClearMark::kNone), std::nullopt);
    EXPECT_EQ(ClearMarkUtf8(ClearMark::kCleared), "○");
    EXPECT_EQ(ClearMarkUtf8(ClearMark::kNotCleared), "×");
}

}  // namespace
}  // namespace korvel
