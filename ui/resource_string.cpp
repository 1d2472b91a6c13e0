#include "resource_string.h"

#include "cp932_codec.h"
#include "string_table.h"

namespace korvel::ui {

Text LoadResourceString(int id) {
    return cp932::FromUtf8Literal(res::FindString(id));
}

}  // namespace korvel::ui
