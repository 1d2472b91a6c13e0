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
    kDropList,       // a combo box whose text is one of its items
    kEditCombo,      // an editable combo box: a text, and a list to choose from
    kGrid,           // rows of cells under a header of columns; several rows selectable
};

// How a control follows the size of a resizable dialog: by default it keeps
// its place and size from the top left. The flags combine.
enum Follow : unsigned {
    kFollowNone = 0,
    kMoveRight = 1,   // keeps its distance from the right edge
    kMoveDown = 2,    // keeps its distance from the bottom edge
    kGrowWidth = 4,   // keeps its left and right distances: grows with the width
    kGrowHeight = 8,  // keeps its top and bottom distances: grows with the height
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
    int image = 0;                  // icon resource id of a kIcon control
    unsigned follow = kFollowNone;  // Follow flags, in a resizable dialog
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
    // The user may resize it (its template size being the least), and
    // maximize it; its controls follow as their `follow` says.
    bool resizable = false;
};

// The template of dialog `id`; nullptr for an id the program does not have.
const DialogTemplate* FindDialogTemplate(int id);

}  // namespace korvel::res
