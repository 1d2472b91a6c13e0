/*
 * Checks how a FileError is made from a system error number or a cause, and what text it then
 * gives. On systems other than Windows, errno values are mapped to causes and the log text is
 * compared. On every platform, the Japanese message of each cause is compared twice over: as UTF-8
 * with the path filled in, and, for two templates, as raw Shift_JIS bytes.
 */
#include "fs/file_error.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "text/cp932_codec.h"

namespace korvel {
namespace {

using Cause = FileError::Cause;

#ifndef _WIN32
TEST(FileError, CausesFromErrno) {
    struct Case {
        int error;
        Cause cause;
    };
    // EXDEV and 0 have no cause of their own and fall back to kGeneric. EISDIR counts as access
    // denied, while ENOTDIR makes the path itself bad.
    const Case cases[] = {
        {ENOENT, Cause::kFileNotFound},     {EACCES, Cause::kAccessDenied},
        {EPERM, Cause::kAccessDenied},      {EROFS, Cause::kAccessDenied},
        {EISDIR, Cause::kAccessDenied},     {ENOTDIR, Cause::kBadPath},
        {ENAMETOOLONG, Cause::kBadPath},    {EINVAL, Cause::kBadPath},
        {ELOOP, Cause::kBadPath},           {EMFILE, Cause::kTooManyOpenFiles},
        {ENFILE, Cause::kTooManyOpenFiles}, {ENOSPC, Cause::kDiskFull},
        {EDQUOT, Cause::kDiskFull},         {EIO, Cause::kHardIO},
        {EBUSY, Cause::kSharingViolation},  {ETXTBSY, Cause::kSharingViolation},
        {EXDEV, Cause::kGeneric},           {0, Cause::kGeneric},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileError::CauseFromOsError(c.error), c.cause) << c.error;
    }
}

TEST(FileError, KeepsTheSystemsErrorForLogs) {
    const FileError error = FileError::FromOsError(ENOENT, "/x/clear.dat");
    EXPECT_EQ(error.cause(), Cause::kFileNotFound);
    EXPECT_EQ(error.os_error(), ENOENT);
    // The system's text and number follow the cause only when the error came from errno; one built
    // from a cause alone ends after "disk full".
    EXPECT_STREQ(error.what(), "file not found (No such file or directory, error 2)");
    EXPECT_STREQ(FileError(Cause::kDiskFull, "p").what(), "disk full");
}
#endif

TEST(FileError, MessageOfEveryCauseWithThePath) {
    // The path goes in unchanged, Shift_JIS bytes included (ソフト).
    const Text path = "/bms/\x83\x5C\x83\x74\x83\x67/clear.dat";
    // The second byte of ソ is 0x5C, an ASCII backslash, so handling the path byte by byte as ASCII
    // would show up here.
    const std::string shown = "/bms/ソフト/clear.dat";
    struct Case {
        Cause cause;
        std::string_view message;
    };
    const Case cases[] = {
        {Cause::kGeneric, "%1 へのｱｸｾｽ中に予期しないｴﾗｰが発生しました。"},
        {Cause::kFileNotFound, "%1 が見つかりません。"},
        {Cause::kBadPath, "%1 は無効なﾊﾟｽです。"},
        {Cause::kTooManyOpenFiles, "開いているﾌｧｲﾙが多すぎるため %1 を開けませんでした。"},
        {Cause::kAccessDenied, "%1 へのｱｸｾｽは拒否されました。"},
        {Cause::kInvalidFile, "%1 へ無効なﾌｧｲﾙ ﾊﾝﾄﾞﾙが関連付けられています。"},
        {Cause::kRemoveCurrentDir, "%1 は現在のﾃﾞｨﾚｸﾄﾘのため削除できません。"},
        {Cause::kDirectoryFull, "ﾃﾞｨﾚｸﾄﾘの空き容量が不足しているため %1 を作成できません。"},
        {Cause::kBadSeek, "%1 のｼｰｸに失敗しました"},
        {Cause::kHardIO, "%1 へのｱｸｾｽ中にﾊｰﾄﾞｳｪｱ I/O ｴﾗｰが報告されました。"},
        {Cause::kSharingViolation, "%1 へのｱｸｾｽ中に共有違反が発生しました。"},
        {Cause::kLockViolation, "%1 へのｱｸｾｽ中にﾛｯｷﾝｸﾞ違反が発生しました。"},
        {Cause::kDiskFull, "%1 へのｱｸｾｽ中にﾃﾞｨｽｸの空き容量が不足しました。"},
        {Cause::kEndOfFile, "%1 の末尾以降にｱｸｾｽしようとしました。"},
    };
    // A cause added to kCauseCount stops the build until the table has a row for it.
    static_assert(std::size(cases) == FileError::kCauseCount);
    for (const auto& c : cases) {
        std::string expected(c.message);
        if (const auto marker = expected.find("%1"); marker != std::string::npos) {
            expected.replace(marker, 2, shown);
        }
        const FileError error(c.cause, path);
        EXPECT_EQ(cp932::ToUtf8ForDisplay(error.Message()), expected);
        EXPECT_EQ(error.path(), path);
    }
}

TEST(FileError, MessagesAreShiftJisBytes) {
    // "%1 が見つかりません。"
    EXPECT_EQ(FileError::MessageTemplate(Cause::kFileNotFound),
              "%1 \x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x42");
    // "%1 へのｱｸｾｽ...": half-width katakana are one byte each.
    EXPECT_EQ(FileError::MessageTemplate(Cause::kGeneric).substr(7, 3), "\xB1\xB8\xBE");
}

}  // namespace
}  // namespace korvel
