// Opening folders and addresses on Win32: what may go to the shell at all.
// No test starts a browser or a file manager: every call here is one the
// shell must refuse, or one refused before the shell.
#include "shell_open.h"

#include <gtest/gtest.h>

#include <string>

#include "temp_tree.h"

namespace korvel::ui {
namespace {

// One row of the table below: an address and whether IsWebAddress must accept it. A row marked
// false must also be refused by OpenAddressInShell.
struct AddressCase {
    const char* address;
    bool web;
};

class WebAddressTest : public ::testing::TestWithParam<AddressCase> {};

// Runs once per row. The address is streamed into the first check because a failing case is
// otherwise named only by its index.
TEST_P(WebAddressTest, OnlyHttpAndHttps) {
    EXPECT_EQ(IsWebAddress(GetParam().address), GetParam().web) << GetParam().address;
    // The guard reads the row's own flag, not the function's answer, so a row marked true never
    // reaches the shell call and opens no browser.
    if (!GetParam().web) {
        EXPECT_FALSE(OpenAddressInShell(nullptr, GetParam().address));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WebAddressTest,
                         ::testing::Values(AddressCase{"http://example.com/table.html", true},
                                           AddressCase{"https://example.com/a?b=c&d=%20e#f", true},
                                           AddressCase{"HTTPS://EXAMPLE.COM/", true},
                                           AddressCase{"https://", false}, AddressCase{"", false},
                                           AddressCase{"notepad.exe", false},
                                           AddressCase{"C:\\Windows\\notepad.exe", false},
                                           AddressCase{"file:///C:/Windows/notepad.exe", false},
                                           AddressCase{"javascript:alert(1)", false},
                                           AddressCase{"ftp://example.com/", false},
                                           AddressCase{" https://example.com/", false},
                                           AddressCase{"https://example.com/ calc.exe", false},
                                           AddressCase{"https://example.com/\"a", false},
                                           AddressCase{"https://example.com/\n", false},
                                           AddressCase{"https://\xE4\xBE\x8B.jp/", false}));

TEST(OpenFolderTest, WhatIsNoFolderIsRefused) {
    korvel::testing::TempTree tree;
    // The file has to exist, so that its refusal below differs from that of the path never
    // created.
    tree.File("run.bat", "exit 0\r\n");
    EXPECT_FALSE(OpenFolderInShell(nullptr, korvel::testing::ToNative(tree.Path("missing"))));
    EXPECT_FALSE(OpenFolderInShell(nullptr, korvel::testing::ToNative(tree.Path("run.bat"))))
        << "a file is opened by no verb here";
    EXPECT_FALSE(OpenFolderInShell(nullptr, L""));
}

}  // namespace
}  // namespace korvel::ui
