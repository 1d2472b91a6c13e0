// Resizable dialogs on Win32: the frame and maximize box, the template size
// as the least, and each control following the size by its Follow flags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_templates.h"
#include "recording_events.h"
#include "resource.h"
#include "win32_window_layer.h"

namespace korvel::ui {
namespace {

// GetWindowRect answers in screen coordinates, and the mapping turns them into the dialog's client
// coordinates, so places taken before and after a resize compare directly. The count of 2 treats
// the RECT as its two corner points.
RECT PlaceIn(HWND dialog, HWND control) {
    RECT rect{};
    ::GetWindowRect(control, &rect);
    ::MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// The parameter is a dialog template id, used both to open the dialog and to look up the template
// it is checked against.
class ResizeTest : public ::testing::TestWithParam<int> {
protected:
    Win32WindowLayer m_layer{::GetModuleHandleW(nullptr)};
    testing::RecordingEvents m_events;
};

TEST(ResizeFrameTest, OnlyResizableTemplatesHaveAFrameToDrag) {
    Win32WindowLayer layer{::GetModuleHandleW(nullptr)};
    testing::RecordingEvents events;
    for (const int id : {res::IDD_MAIN, res::IDD_ABOUTBOX, res::IDD_CATALOG, res::IDD_TABLES}) {
        const HWND dialog = layer.Open(id, events);
        ASSERT_NE(dialog, nullptr);
        // The result is used without a null check, so each id in the list above must have a
        // template.
        const bool resizable = res::FindDialogTemplate(id)->resizable;
        const LONG style = ::GetWindowLongW(dialog, GWL_STYLE);
        EXPECT_EQ((style & WS_THICKFRAME) != 0, resizable) << id;
        EXPECT_EQ((style & WS_MAXIMIZEBOX) != 0, resizable) << id;
        ::DestroyWindow(dialog);
    }
}

TEST_P(ResizeTest, ControlsFollowByTheirFlagsAndTheTemplateSizeIsTheLeast) {
    const res::DialogTemplate& dialog_template = *res::FindDialogTemplate(GetParam());
    const HWND dialog = m_layer.Open(GetParam(), m_events);
    ASSERT_NE(dialog, nullptr);
    RECT window{};
    ::GetWindowRect(dialog, &window);
    // Zeroed first, so the two sizes compared below must have been written while the message was
    // handled.
    MINMAXINFO limits{};
    ::SendMessageW(dialog, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    // Both sides are sizes of the whole window, frame included. The dialog has not been resized
    // yet, so its window still has the template's size.
    EXPECT_EQ(limits.ptMinTrackSize.x, window.right - window.left);
    EXPECT_EQ(limits.ptMinTrackSize.y, window.bottom - window.top);

    std::vector<HWND> controls;
    std::vector<RECT> before;
    // Walks the direct children in Z order, which for a dialog is the order its template creates
    // them in. The loops below rely on this to pair controls[i] with the template's entry i.
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        controls.push_back(child);
        before.push_back(PlaceIn(dialog, child));
    }
    // A fatal check, as the index of one list is used on the other below.
    ASSERT_EQ(controls.size(), dialog_template.controls.size());

    // The two amounts differ, so a control that followed the wrong axis would fail.
    constexpr int kWider = 150;
    constexpr int kTaller = 90;
    ::SetWindowPos(dialog, nullptr, 0, 0, window.right - window.left + kWider,
                   window.bottom - window.top + kTaller, SWP_NOMOVE | SWP_NOZORDER);
    // Round 0 checks the enlarged dialog; the resize at its end sets up round 1, which expects the
    // starting places again.
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < controls.size(); ++i) {
            const unsigned follow = dialog_template.controls[i].follow;
            SCOPED_TRACE(std::string(dialog_template.controls[i].text) + " #" + std::to_string(i) +
                         " round " + std::to_string(round));
            // The right edge shifts whether the control moves or grows, the left edge only when it
            // moves. With kGrowWidth alone, left stays and right gains 150, so the control is 150
            // wider; with kMoveRight alone both gain 150 and the width is kept.
            const int right = (follow & (res::kMoveRight | res::kGrowWidth)) != 0 ? kWider : 0;
            const int down = (follow & (res::kMoveDown | res::kGrowHeight)) != 0 ? kTaller : 0;
            const int left = (follow & res::kMoveRight) != 0 ? kWider : 0;
            const int top = (follow & res::kMoveDown) != 0 ? kTaller : 0;
            const RECT after = PlaceIn(dialog, controls[i]);
            // Multiplies the expected shifts: 1 while enlarged, 0 once the size is back.
            const int grown = round == 0 ? 1 : 0;
            EXPECT_EQ(after.left, before[i].left + grown * left);
            EXPECT_EQ(after.top, before[i].top + grown * top);
            EXPECT_EQ(after.right, before[i].right + grown * right);
            EXPECT_EQ(after.bottom, before[i].bottom + grown * down);
        }
        // Back to the template size: every control where it began.
        ::SetWindowPos(dialog, nullptr, 0, 0, window.right - window.left,
                       window.bottom - window.top, SWP_NOMOVE | SWP_NOZORDER);
    }
    ::DestroyWindow(dialog);
}

INSTANTIATE_TEST_SUITE_P(ResizableWindows, ResizeTest,
                         ::testing::Values(res::IDD_CATALOG, res::IDD_TABLES));

}  // namespace
}  // namespace korvel::ui
