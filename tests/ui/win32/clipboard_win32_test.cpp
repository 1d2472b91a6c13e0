// The clipboard on Win32: UTF-8 text in, CF_UNICODETEXT with CR LF line ends
// out, read back as another program would.
#include "clipboard.h"

#include <gtest/gtest.h>

#include <string>

#include "recording_events.h"
#include "resource.h"
#include "win32_window_layer.h"

namespace korvel::ui {
namespace {

std::wstring ReadClipboard() {
    std::wstring text;
    if (!::OpenClipboard(nullptr)) {
        ADD_FAILURE() << "the clipboard could not be opened";
        return text;
    }
    if (const HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(::GlobalLock(data))) {
            text = chars;
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    return text;
}

struct LineEndCase {
    const char* utf8;
    const wchar_t* shown;
};

class ClipboardTextTest : public ::testing::TestWithParam<LineEndCase> {};

TEST_P(ClipboardTextTest, LinesEndInCrLf) {
    EXPECT_EQ(ClipboardText(GetParam().utf8), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClipboardTextTest,
    ::testing::Values(LineEndCase{"", L""}, LineEndCase{"a\tb", L"a\tb"},
                      LineEndCase{"a\nb\n", L"a\r\nb\r\n"}, LineEndCase{"\n\n", L"\r\n\r\n"},
                      LineEndCase{"a\r\nb", L"a\r\nb"},  // already CR LF: kept
                      LineEndCase{"a\rb", L"a\rb"},      // a CR alone stays
                      LineEndCase{"\xE8\xAD\x9C\n\xF0\x9D\x84\x9E", L"譜\r\n\U0001D11E"},
                      LineEndCase{"\xFF\n", L"\uFFFD\r\n"}));  // broken UTF-8

TEST(ClipboardTest, TheLayerPutsTextOnTheClipboard) {
    Win32WindowLayer layer{::GetModuleHandleW(nullptr)};
    testing::RecordingEvents events;
    const HWND dialog = layer.Open(res::IDD_CATALOG, events);
    ASSERT_NE(dialog, nullptr);
    layer.CopyToClipboard("title\tLv\n\xE8\xAD\x9C\xE9\x9D\xA2\t12\n");
    EXPECT_EQ(ReadClipboard(), L"title\tLv\r\n譜面\t12\r\n");
    ::DestroyWindow(dialog);
    // With no dialog open, the layer's own window holds it.
    layer.CopyToClipboard("again");
    EXPECT_EQ(ReadClipboard(), L"again");
}

}  // namespace
}  // namespace korvel::ui
