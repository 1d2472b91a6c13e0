/*
 * Pins how the content of a page's bmstable meta tag is found, and how character references in
 * text are decoded. The first test feeds small pages to BmstableMetaContent and compares the
 * optional text it gives; the second calls DecodeCharacterReferences directly. The two meet in the
 * page whose content value holds references, which must come back decoded.
 */
#include "tables/bmstable_meta.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace korvel {
namespace {

struct MetaCase {
    const char* page;
    // No value means that no bmstable meta was found; an empty string means that one was found
    // without a content attribute. The two must stay distinct.
    std::optional<std::string> content;
};

TEST(BmstableMeta, FindsTheFirstBmstableMetaAsABrowserReadsIt) {
    const MetaCase cases[] = {
        {R"(<meta name="bmstable" content="header.json">)", "header.json"},
        {R"(<META CONTENT='h.json' NAME='BMSTable'>)", "h.json"},
        {"<meta\ncontent=h.json\tname=bmstable />", "h.json"},
        // Unquoted, the slash is part of the value, as a browser reads it.
        {"<meta name=bmstable/ content=no.json>", std::nullopt},
        {R"(<meta charset="utf-8"><meta name="viewport" content="x"><meta name="bmstable" )"
         R"(content="second.json">)",
         "second.json"},
        {R"(<meta name="bmstable" content="a.json"><meta name="bmstable" content="b.json">)",
         "a.json"},
        {R"(<meta name="bmstable" content="h.json?a=1&amp;b=2&#38;c=&#x33;">)",
         "h.json?a=1&b=2&c=3"},
        {R"(<!-- <meta name="bmstable" content="old.json"> --><meta name="bmstable" content="new.json">)",
         "new.json"},
        {R"(<meta name="bmstable">)", ""},
        {R"(<metadata name="bmstable" content="no.json">)", std::nullopt},
        {R"(<meta name="bmstable-x" content="no.json">)", std::nullopt},
        {R"(<p>name="bmstable" content="no.json"</p>)", std::nullopt},
        {"", std::nullopt},
        {"<meta name=\"bmstable\" content=\"cut", "cut"},
        {"<meta", std::nullopt},
    };
    for (const MetaCase& c : cases) {
        EXPECT_EQ(BmstableMetaContent(c.page), c.content) << c.page;
    }
}

TEST(CharacterReferences, DecodeAsABrowserDoesAndKeepTheRest) {
    EXPECT_EQ(DecodeCharacterReferences("a&amp;b&lt;&gt;&quot;&apos;"), "a&b<>\"'");
    // Decimal 12354 is hex 3042, so the three forms give one letter, the last even without its
    // semicolon.
    EXPECT_EQ(DecodeCharacterReferences("&#12354;&#x3042;&#X3042"), "あああ");
    // Zero, a surrogate and a number past the last code point each give U+FFFD, three bytes in
    // UTF-8.
    EXPECT_EQ(DecodeCharacterReferences("&#0;&#xD800;&#99999999999;"),
              "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(DecodeCharacterReferences("&unknown; & &# &#x;"), "&unknown; & &# &#x;");
}

}  // namespace
}  // namespace korvel
