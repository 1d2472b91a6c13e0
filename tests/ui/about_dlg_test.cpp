// The about box shows the version the build was configured with.
#include <gtest/gtest.h>

#include <string>

#include "dialog_templates.h"
#include "resource.h"

namespace korvel::res {
namespace {

TEST(AboutBox, LabelShowsTheProjectVersion) {
    const DialogTemplate* about = FindDialogTemplate(IDD_ABOUTBOX);
    ASSERT_NE(about, nullptr);
    std::string label;
    for (const ControlTemplate& control : about->controls) {
        if (control.kind == ControlKind::kLabel && control.text.rfind("KORVEL", 0) == 0) {
            label = control.text;
        }
    }
    // KORVEL_PROJECT_VERSION is project()'s version, handed in by CMake.
    EXPECT_EQ(label, "KORVEL Version " KORVEL_PROJECT_VERSION);
}

}  // namespace
}  // namespace korvel::res
