/*
 * Looks up a string resource and converts its UTF-8 to an engine text.
 */
#include "resource_string.h"

#include "string_table.h"
#include "text/cp932_codec.h"

namespace korvel::ui {

Text LoadResourceString(int id) {
    return cp932::FromUtf8Literal(res::FindString(id));
}

}  // namespace korvel::ui
