// The program's dialog templates as data: ids, kinds, texts, positions and
// fonts. Positions and sizes are in dialog units (a quarter of the font's
// average character width across, an eighth of its height down); the window
// layer turns them into pixels. Texts are UTF-8, as the screen shows them.
#pragma once

#include <string_view>
#include <vector>

namespace korvel::res {

enum class ControlKind {
    kPushButton,     // never the default button
    kDefPushButton,  // the default button: Enter presses it
    kAutoCheckBox,   // toggles itself when clicked
    kEdit,           // bordered, editable, scrolls horizontally
    kGroupBox,       // a frame with a caption; no input
    kIcon,           // shows icon `image`
    kLabel,          // left-aligned static text
};

struct DialogRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct ControlTemplate {
    int id = 0;
    ControlKind kind = ControlKind::kLabel;
    std::string_view text;
    DialogRect rect;
    int image = 0;  // icon resource id of a kIcon control
};

struct DialogTemplate {
    int id = 0;
    std::string_view caption;
    std::string_view font_face;
    int point_size = 0;
    int width = 0;
    int height = 0;
    bool minimize_box = false;
    bool system_menu = false;
    bool in_taskbar = false;  // an application window of its own, not a box over another
    // Controls in tab order.
    std::vector<ControlTemplate> controls;
};

// The template of dialog `id`; nullptr for an id the program does not have.
const DialogTemplate* FindDialogTemplate(int id);

}  // namespace korvel::res
