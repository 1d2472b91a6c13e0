/*
 * Checks how a reference is resolved against the place it was found in. With a web base,
 * ResolveUriReference and ResolveTableReference must agree on one list of examples, run as a
 * parameterized test with a case per row. With a local base, ResolveTableReference follows path
 * rules instead. IsWebAddress and HasScheme are tested on texts that are easily taken for the
 * wrong kind.
 */
#include "tables/table_address.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel {
namespace {

struct Resolution {
    const char* reference;
    const char* resolved;
};

// RFC 3986 section 5.4: every example, normal and abnormal (strict), against
// its base "http://a/b/c/d;p?q".
constexpr Resolution kRfcExamples[] = {
    {"g:h", "g:h"},
    {"g", "http://a/b/c/g"},
    {"./g", "http://a/b/c/g"},
    {"g/", "http://a/b/c/g/"},
    {"/g", "http://a/g"},
    {"//g", "http://g"},
    {"?y", "http://a/b/c/d;p?y"},
    {"g?y", "http://a/b/c/g?y"},
    {"#s", "http://a/b/c/d;p?q#s"},
    {"g#s", "http://a/b/c/g#s"},
    {"g?y#s", "http://a/b/c/g?y#s"},
    {";x", "http://a/b/c/;x"},
    {"g;x", "http://a/b/c/g;x"},
    {"g;x?y#s", "http://a/b/c/g;x?y#s"},
    {"", "http://a/b/c/d;p?q"},
    {".", "http://a/b/c/"},
    {"./", "http://a/b/c/"},
    {"..", "http://a/b/"},
    {"../", "http://a/b/"},
    {"../g", "http://a/b/g"},
    {"../..", "http://a/"},
    {"../../", "http://a/"},
    {"../../g", "http://a/g"},
    {"../../../g", "http://a/g"},
    {"../../../../g", "http://a/g"},
    {"/./g", "http://a/g"},
    {"/../g", "http://a/g"},
    {"g.", "http://a/b/c/g."},
    {".g", "http://a/b/c/.g"},
    {"g..", "http://a/b/c/g.."},
    {"..g", "http://a/b/c/..g"},
    {"./../g", "http://a/b/g"},
    {"./g/.", "http://a/b/c/g/"},
    {"g/./h", "http://a/b/c/g/h"},
    {"g/../h", "http://a/b/c/h"},
    {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
    {"g;x=1/../y", "http://a/b/c/y"},
    {"g?y/./x", "http://a/b/c/g?y/./x"},
    {"g?y/../x", "http://a/b/c/g?y/../x"},
    {"g#s/./x", "http://a/b/c/g#s/./x"},
    {"g#s/../x", "http://a/b/c/g#s/../x"},
    {"http:g", "http:g"},
};

class RfcExample : public ::testing::TestWithParam<Resolution> {};

TEST_P(RfcExample, ResolvesAsTheRfcDoes) {
    EXPECT_EQ(ResolveUriReference("http://a/b/c/d;p?q", GetParam().reference), GetParam().resolved);
    EXPECT_EQ(ResolveTableReference("http://a/b/c/d;p?q", GetParam().reference),
              GetParam().resolved);
}

// GoogleTest numbers the cases by their position in the array, so a row added in the middle
// renames the cases after it.
INSTANTIATE_TEST_SUITE_P(Section5_4, RfcExample, ::testing::ValuesIn(kRfcExamples));

struct Case {
    const char* base;
    const char* reference;
    const char* resolved;
};

// Against a local base the query and the fragment are cut: data/d.json?v=3#top gives
// /tables/sl/data/d.json. A ".." stays in the path as written, while the web examples above fold
// it away.
TEST(TableReference, LocalPathsResolveAsPathsAndAddressesStandWhole) {
    const Case cases[] = {
        {"/tables/sl/index.html", "header.json", "/tables/sl/header.json"},
        {"/tables/sl/index.html", "data/d.json?v=3#top", "/tables/sl/data/d.json"},
        {"/tables/sl/index.html", "../other/h.json", "/tables/sl/../other/h.json"},
        {"/tables/sl/index.html", "/elsewhere/h.json", "/elsewhere/h.json"},
        {"index.html", "header.json", "header.json"},
        {"/tables/index.html", "https://example.org/h.json", "https://example.org/h.json"},
        // A scheme other than http(s) is kept, for the reader to refuse.
        {"/tables/index.html", "file:///etc/passwd", "file:///etc/passwd"},
        // From an address, a path is part of the address, never a local file.
        {"https://example.org/t/index.html", "/etc/passwd", "https://example.org/etc/passwd"},
        {"HTTPS://example.org/t/", "h.json", "HTTPS://example.org/t/h.json"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResolveTableReference(c.base, c.reference), c.resolved)
            << c.base << " + " << c.reference;
    }
}

TEST(TableReference, TellsAddressesFromPaths) {
    EXPECT_TRUE(IsWebAddress("http://example.org/"));
    EXPECT_TRUE(IsWebAddress("HtTpS://example.org/"));
    EXPECT_FALSE(IsWebAddress("ftp://example.org/"));
    // The scheme counts only at the very start of the text.
    EXPECT_FALSE(IsWebAddress("/http://x"));
    EXPECT_FALSE(IsWebAddress("httpx"));
    EXPECT_TRUE(HasScheme("file:///x"));
    // A drive letter also stands before a colon, but must not be taken for a scheme.
    EXPECT_FALSE(HasScheme("C:\\tables\\index.html"));
    EXPECT_FALSE(HasScheme("tables/index.html"));
}

}  // namespace
}  // namespace korvel
