// The CP932 tables from Windows' own code page 932 converter.
#include <windows.h>

#include "text/cp932_tables.h"

namespace korvel::cp932::detail {

namespace {

constexpr UINT kCodePage = 932;

// Windows' code page 932. Without WC_NO_BEST_FIT_CHARS the way back would
// turn characters the code page lacks into look-alikes, and those must
// become references instead.
class CodePageConverter : public SystemConverter {
public:
    bool Decode(const char* bytes, std::size_t length, char32_t& ch) override {
        wchar_t unicode[4] = {};
        if (::MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, bytes, static_cast<int>(length),
                                  unicode, 4) != 1) {
            return false;
        }
        ch = unicode[0];
        return true;
    }
    bool EncodesAs(char32_t ch, const char* bytes, std::size_t length) override {
        const wchar_t unicode[1] = {static_cast<wchar_t>(ch)};
        char back[4] = {};
        BOOL used_default = FALSE;
        const int back_length = ::WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, unicode, 1,
                                                      back, 4, nullptr, &used_default);
        return !used_default && static_cast<std::size_t>(back_length) == length &&
               back[0] == bytes[0] && (length == 1 || back[1] == bytes[1]);
    }
};

}  // namespace

// Never destroyed: freeing them at exit would cost a large run the time of
// sorting out every small block it freed before.
const Tables& GetTables() {
    static const Tables& tables = *new Tables([] {
        CodePageConverter converter;
        return BuildTables(converter);
    }());
    return tables;
}

}  // namespace korvel::cp932::detail
