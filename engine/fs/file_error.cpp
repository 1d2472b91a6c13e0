/*
 * Gives each failure two wordings: an ASCII description put together when the exception is built,
 * and a Shift_JIS message for the user filled in on request. Both start from tables indexed by the
 * cause's number, so the tables must keep the order of the enum.
 */
#include "fs/file_error.h"

#include <array>
#include <string>

#include "fs/file_system.h"
#include "text/cp932_codec.h"

namespace korvel {

namespace {

// The message of each cause, in the order of FileError::Cause.
constexpr std::array<const char*, FileError::kCauseCount> kMessages = {
    "%1 へのｱｸｾｽ中に予期しないｴﾗｰが発生しました。",
    "%1 が見つかりません。",
    "%1 は無効なﾊﾟｽです。",
    "開いているﾌｧｲﾙが多すぎるため %1 を開けませんでした。",
    "%1 へのｱｸｾｽは拒否されました。",
    "%1 へ無効なﾌｧｲﾙ ﾊﾝﾄﾞﾙが関連付けられています。",
    "%1 は現在のﾃﾞｨﾚｸﾄﾘのため削除できません。",
    "ﾃﾞｨﾚｸﾄﾘの空き容量が不足しているため %1 を作成できません。",
    "%1 のｼｰｸに失敗しました",
    "%1 へのｱｸｾｽ中にﾊｰﾄﾞｳｪｱ I/O ｴﾗｰが報告されました。",
    "%1 へのｱｸｾｽ中に共有違反が発生しました。",
    "%1 へのｱｸｾｽ中にﾛｯｷﾝｸﾞ違反が発生しました。",
    "%1 へのｱｸｾｽ中にﾃﾞｨｽｸの空き容量が不足しました。",
    "%1 の末尾以降にｱｸｾｽしようとしました。",
};

// A new cause needs an entry here, one in kMessages and a larger kCauseCount; an entry left out
// still compiles, as a null pointer.
constexpr std::array<const char*, FileError::kCauseCount> kDescriptions = {
    "generic file error", "file not found",     "bad path",          "too many open files",
    "access denied",      "invalid file",       "current directory", "directory full",
    "bad seek",           "hardware I/O error", "sharing violation", "lock violation",
    "disk full",          "end of file",
};

std::size_t Index(FileError::Cause cause) {
    return static_cast<std::size_t>(cause);
}

}  // namespace

FileError::FileError(Cause cause, Text path, int os_error)
    : m_cause(cause),
      m_path(std::move(path)),
      m_osError(os_error),
      m_what(kDescriptions[Index(cause)]) {
    // Built now because what() is noexcept and only hands out the stored string.
    if (m_osError != 0) {
        m_what += " (" + fs::OsErrorText(m_osError) + ", error " + std::to_string(m_osError) + ")";
    }
}

const Text& FileError::MessageTemplate(Cause cause) {
    // Converted once, on the first call, and kept, so the returned reference stays valid.
    static const auto templates = [] {
        std::array<Text, kCauseCount> converted;
        for (std::size_t i = 0; i < converted.size(); ++i) {
            converted[i] = cp932::FromUtf8Literal(kMessages[i]);
        }
        return converted;
    }();
    return templates[Index(cause)];
}

Text FileError::Message() const {
    Text message = MessageTemplate(m_cause);
    const Pos marker = FindText(message, "%1");
    if (marker != kNotFound) {
        // Replaces the two characters of the marker; a "%1" inside the path itself is left alone.
        message.replace(static_cast<std::size_t>(marker), 2, m_path);
    }
    return message;
}

}  // namespace korvel
