// The Shift_JIS bytes of the two status labels, written out so that tests
// check the program's conversion of its own literals.
#pragma once

#include <string>

namespace korvel::testing {

// 検索ファイル　：　
inline const std::string kSearchLabel =
    "\x8C\x9F\x8D\xF5\x83\x74\x83\x40\x83\x43\x83\x8B\x81\x40\x81\x46\x81\x40";
// 解析エラー　　：　
inline const std::string kAnalysisLabel =
    "\x89\xF0\x90\xCD\x83\x47\x83\x89\x81\x5B\x81\x40\x81\x40\x81\x46\x81\x40";

}  // namespace korvel::testing
