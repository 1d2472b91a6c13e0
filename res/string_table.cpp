/*
 * Maps a string id to a view of a literal, valid until the program ends.
 */
#include "string_table.h"

#include "resource.h"

namespace korvel::res {

std::string_view FindString(int id) {
    switch (id) {
        case IDS_ABOUTBOX:
            return "ﾊﾞｰｼﾞｮﾝ情報(KORVEL) (&A)...";
        default:
            return {};
    }
}

}  // namespace korvel::res
