#include "fs/failure_message.h"

#include <new>

#include "fs/file_error.h"
#include "text/cp932_codec.h"

namespace korvel {

Text FailureMessage(const std::exception& failure) {
    if (const auto* file_error = dynamic_cast<const FileError*>(&failure)) {
        return file_error->Message();
    }
    if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr) {
        static const Text out_of_memory = cp932::FromUtf8Literal("ﾒﾓﾘが不足しています。");
        return out_of_memory;
    }
    static const Text unexpected = cp932::FromUtf8Literal("予期しないｴﾗｰが発生しました。");
    // what() is the program's own ASCII, never a name from disk.
    return unexpected + " (" + failure.what() + ")";
}

}  // namespace korvel
