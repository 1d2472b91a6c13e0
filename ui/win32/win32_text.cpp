/*
 * Converts text between the engine's form and the window's, and builds the save chooser's filter
 * list with the same conversion.
 */
#include "win32_text.h"

#include "fs/file_system.h"
#include "text/cp932_codec.h"
#include "win32_headers.h"

namespace korvel::ui {

std::wstring ToScreen(TextView text) {
    return WideFromUtf8(cp932::ToUtf8ForDisplay(text));
}

Text FromScreen(const std::wstring& shown) {
    return fs::NameToText(shown);
}

// "Text" with "*.txt" and "*.csv" becomes Text, NUL, *.txt;*.csv, NUL, NUL. No filters give a lone
// NUL.
std::wstring FilterString(const std::vector<FileFilter>& filters) {
    std::wstring filter;
    for (const FileFilter& choice : filters) {
        filter += ToScreen(choice.description);
        filter += L'\0';
        for (std::size_t i = 0; i < choice.patterns.size(); ++i) {
            if (i > 0) {
                filter += L';';
            }
            filter += ToScreen(choice.patterns[i]);
        }
        filter += L'\0';
    }
    filter += L'\0';
    return filter;
}

}  // namespace korvel::ui
