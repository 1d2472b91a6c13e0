// Icon resources of the program, from the images embedded with Qt's resources.
#pragma once

#include <QIcon>

namespace korvel::ui {

// Icon resource `resource_id` in every size the program has; a null icon for
// an id it does not have.
QIcon ProgramIcon(int resource_id);

}  // namespace korvel::ui
