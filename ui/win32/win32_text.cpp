#include "win32_text.h"

#include "cp932_codec.h"
#include "file_system.h"
#include "win32_headers.h"

namespace korvel::ui {

std::wstring ToScreen(TextView text) {
    return WideFromUtf8(cp932::ToUtf8ForDisplay(text));
}

Text FromScreen(const std::wstring& shown) {
    return fs::NameToText(shown);
}

std::wstring FilterFromChoices(const std::wstring& choices) {
    std::wstring filter;
    std::size_t begin = 0;
    for (bool description = true;; description = !description) {
        const std::size_t end = choices.find(L'|', begin);
        const std::wstring piece =
            choices.substr(begin, end == std::wstring::npos ? std::wstring::npos : end - begin);
        if (description && piece.empty()) {
            break;  // the "||" that ends the choices, or the end
        }
        filter += piece;
        filter += L'\0';
        if (end == std::wstring::npos) {
            break;
        }
        begin = end + 1;
    }
    filter += L'\0';
    return filter;
}

}  // namespace korvel::ui
