// Where a control of a resizable dialog goes when the dialog grows.
#include "follow_layout.h"

#include <gtest/gtest.h>

#include "dialog_templates.h"

namespace korvel {
namespace {

TEST(FollowLayoutTest, EachFlagMovesOrGrowsItsWay) {
    const QRect placed(10, 20, 30, 40);
    const QSize from(200, 100);
    const QSize to(260, 125);  // 60 wider, 25 taller
    const struct {
        unsigned follow;
        QRect expected;
    } cases[] = {
        {res::kFollowNone, placed},
        {res::kMoveRight, QRect(70, 20, 30, 40)},
        {res::kMoveDown, QRect(10, 45, 30, 40)},
        {res::kMoveRight | res::kMoveDown, QRect(70, 45, 30, 40)},
        {res::kGrowWidth, QRect(10, 20, 90, 40)},
        {res::kGrowHeight, QRect(10, 20, 30, 65)},
        {res::kGrowWidth | res::kGrowHeight, QRect(10, 20, 90, 65)},
        {res::kMoveDown | res::kGrowWidth, QRect(10, 45, 90, 40)},
        {res::kMoveRight | res::kGrowHeight, QRect(70, 20, 30, 65)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ui::FollowedRect(placed, c.follow, from, to), c.expected) << c.follow;
        // At the template's size everything is where the template puts it.
        EXPECT_EQ(ui::FollowedRect(placed, c.follow, from, from), placed) << c.follow;
    }
    // Smaller than the template (a window system that ignores the least
    // size): a control shrinks to nothing, never below.
    EXPECT_EQ(ui::FollowedRect(placed, res::kGrowWidth, from, QSize(150, 100)).width(), 0);
}

}  // namespace
}  // namespace korvel
